#include "data/repositories/streamed_put.h"

#include "core/exceptions/api_exception.h"

#include <QIODevice>
#include <QSslSocket>
#include <QTcpSocket>

namespace vintorra {

namespace {

// Enough queued in the socket to keep the wire busy between two wake-ups, and no more.
constexpr qint64 kWriteAhead = 1024 * 1024;
// An answer's head is a status line and a few headers; a longer one is not an answer to this.
constexpr qsizetype kMaxAnswerHead = 64 * 1024;

} // namespace

StreamedPut::StreamedPut(QUrl url, QByteArray contentType, std::unique_ptr<QIODevice> body, qint64 size, qint64 slice,
                         Progress progress, Clock &clock, Millis stallTimeout)
    : m_url(std::move(url)), m_contentType(std::move(contentType)), m_body(std::move(body)), m_size(size),
      m_slice(std::max<qint64>(1, slice)), m_progress(std::move(progress)), m_clock(clock), m_stallTimeout(stallTimeout) {}

StreamedPut::~StreamedPut() {
    if (m_socket) m_socket->abort();
}

QByteArray StreamedPut::requestHead(const QUrl &url, const QByteArray &contentType, qint64 size) {
    QUrl target = url;
    if (target.path().isEmpty()) target.setPath(QStringLiteral("/"));
    const QByteArray path = target.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':')) host = '[' + host + ']';
    const int defaultPort = url.scheme() == QLatin1String("https") ? 443 : 80;
    if (url.port() != -1 && url.port() != defaultPort) host += ':' + QByteArray::number(url.port());
    // The type may come from elsewhere: a line break in it must not start a header of its own.
    QByteArray type = contentType;
    type.removeIf([](char c) { return c == '\r' || c == '\n' || c == '\0'; });
    return "PUT " + path + " HTTP/1.1\r\nHost: " + host + "\r\nContent-Type: " + type +
           "\r\nContent-Length: " + QByteArray::number(size) + "\r\nConnection: close\r\n\r\n";
}

Completer<int> StreamedPut::start() {
    const QString scheme = m_url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        failWith(UnknownApiException(QStringLiteral("Failed to upload file: unsupported address")));
        return m_outcome;
    }
    m_watchdog = m_clock.startTimer(m_stallTimeout, false, this, [this] {
        failWith(NetworkException(QStringLiteral("Network error during upload: nothing moved for %1 s")
                                      .arg(wholeSeconds(m_stallTimeout))));
    });
    const quint16 port = quint16(m_url.port(scheme == QLatin1String("https") ? 443 : 80));
    if (scheme == QLatin1String("https")) {
        auto *socket = new QSslSocket(this);
        m_socket = socket;
        connect(socket, &QSslSocket::encrypted, this, [this] { onConnected(); });
        socket->connectToHostEncrypted(m_url.host(), port);
    } else {
        m_socket = new QTcpSocket(this);
        connect(m_socket, &QTcpSocket::connected, this, [this] { onConnected(); });
        m_socket->connectToHost(m_url.host(), port);
    }
    connect(m_socket, &QTcpSocket::bytesWritten, this, [this] {
        if (m_watchdog) m_watchdog->start();
        pump();
    });
    connect(m_socket, &QTcpSocket::readyRead, this, [this] { onReadable(); });
    connect(m_socket, &QTcpSocket::disconnected, this, [this] { onDropped(); });
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this] { onDropped(); });
    return m_outcome;
}

void StreamedPut::onConnected() {
    if (m_done) return;
    m_connected = true;
    if (m_watchdog) m_watchdog->start();
    m_socket->write(requestHead(m_url, m_contentType, m_size));
    pump();
}

void StreamedPut::pump() {
    if (!m_connected || m_done) return;
    while (m_sent < m_size && m_socket->bytesToWrite() < kWriteAhead) {
        // Each slice's end is told just before the slice is read, as the progress bar expects.
        const qint64 length = std::min(m_slice - m_sent % m_slice, m_size - m_sent);
        if (m_progress && m_sent % m_slice == 0) m_progress(double(m_sent + length) / double(m_size));
        if (m_done) return;
        m_buffer.resize(length);
        const qint64 read = m_body->read(m_buffer.data(), length);
        if (read <= 0) {
            failWith(UnknownApiException(QStringLiteral("Failed to upload file: the file could not be read")));
            return;
        }
        m_sent += read;
        m_socket->write(m_buffer.constData(), read);
    }
}

void StreamedPut::onReadable() {
    if (m_done) return;
    if (m_watchdog) m_watchdog->start();
    m_answer += m_socket->readAll();
    const qsizetype end = m_answer.indexOf("\r\n\r\n");
    if (end < 0) {
        if (m_answer.size() > kMaxAnswerHead) failWith(UnknownApiException(QStringLiteral("Failed to upload file: bad answer")));
        return;
    }
    // "HTTP/1.1 200 OK": the status is the second word of the first line.
    const QList<QByteArray> words = m_answer.left(m_answer.indexOf("\r\n")).split(' ');
    bool ok = false;
    const int status = words.size() >= 2 && words.at(0).startsWith("HTTP/") ? words.at(1).toInt(&ok) : 0;
    if (!ok || status < 100 || status > 599) {
        failWith(UnknownApiException(QStringLiteral("Failed to upload file: bad answer")));
        return;
    }
    if (status < 200) {
        // An interim answer ("100 Continue"): the final one follows it.
        m_answer.remove(0, end + 4);
        if (!m_answer.isEmpty()) onReadable();
        return;
    }
    m_done = true;
    m_watchdog.reset();
    m_socket->abort();  // nothing of the answer's body is needed
    m_outcome.complete(status);
}

void StreamedPut::onDropped() {
    if (m_done) return;
    // An answer already whole in the socket counts even when the connection closed right after it.
    if (m_socket->bytesAvailable() > 0) {
        onReadable();
        if (m_done) return;
    }
    const QString why = m_socket->error() == QAbstractSocket::UnknownSocketError ? QStringLiteral("Connection closed")
                                                                                  : m_socket->errorString();
    failWith(NetworkException(QStringLiteral("Network error during upload: ") + why));
}

template <typename E>
void StreamedPut::failWith(E error) {
    if (m_done) return;
    m_done = true;  // aborting the socket below tells of the drop again
    m_watchdog.reset();
    if (m_socket) m_socket->abort();
    m_outcome.failWith(std::move(error));
}

} // namespace vintorra
