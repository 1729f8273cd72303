/*
 * Streams file bytes between sockets and the disk over a small HTTP/1 server. Each accepted socket
 * gets a connection object that gathers the request head, parses it and lets the server's put or
 * get handler decide. A PUT's body is then counted down into the target file, while a GET's file
 * goes out in slices paced by how fast the socket drains. Both paths end in one method that writes
 * the reply and starts the close. Handlers have to be set before requests come in, or those are
 * answered 405 or 404.
 */
#include "file_transfer_server.h"

#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

namespace vintorra::devservice {

namespace {

// Checked only while the blank line that ends the head is missing, so a client that never sends it
// gets a 400 instead of filling memory.
constexpr qsizetype kMaxHeadBytes = 16 * 1024;
// A GET writes its next slice once the socket holds less than this.
constexpr qint64 kWriteAhead = 4 * FileTransferServer::kSliceBytes;

// A status without a phrase here, such as the 500 for a failed write, goes out as "Error"; clients
// go by the number.
QByteArray reasonOf(int status) {
    switch (status) {
    case 200: return "OK";
    case 206: return "Partial Content";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 409: return "Conflict";
    case 411: return "Length Required";
    case 416: return "Range Not Satisfiable";
    default: return "Error";
    }
}

// Lines are split at the newline and trimmed, which also takes off the carriage return. The
// request line needs exactly three parts, as in "PUT /x HTTP/1.1". Of a header sent twice, the
// last value stays.
std::optional<FileTransferServer::Head> parseHead(const QByteArray &text) {
    const QList<QByteArray> lines = text.split('\n');
    const QList<QByteArray> request = lines.value(0).trimmed().split(' ');
    if (request.size() != 3 || !request[2].startsWith("HTTP/1.")) return std::nullopt;
    FileTransferServer::Head head;
    head.method = request[0];
    head.url = QUrl::fromEncoded(request[1]);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) continue;
        head.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }
    // A missing, negative or non-numeric length leaves contentLength at -1, which begin() answers
    // with 411 for a PUT.
    bool ok = false;
    const qint64 length = head.headers.value("content-length").toLongLong(&ok);
    if (ok && length >= 0) head.contentLength = length;
    return head;
}

// The first and last byte a "Range" header asks of a file of `size` bytes: "bytes=a-b", "bytes=a-"
// or "bytes=-n" (the last n). No value when the header asks for nothing a single answer can give
// (another unit, several ranges, nonsense), so the whole file is sent; a start beyond the end is
// unsatisfiable ({-1, -1}).
std::optional<std::pair<qint64, qint64>> byteRange(const QByteArray &header, qint64 size) {
    const QByteArray value = header.trimmed();
    if (!value.startsWith("bytes=") || value.contains(',')) return std::nullopt;
    const QByteArray requested = value.mid(6).trimmed();
    const qsizetype dash = requested.indexOf('-');
    if (dash < 0) return std::nullopt;
    const QByteArray first = requested.left(dash).trimmed(), last = requested.mid(dash + 1).trimmed();
    bool ok = false;
    // "bytes=-300" of 1000 bytes gives 700 to 999; a suffix longer than the file starts at 0.
    if (first.isEmpty()) {
        const qint64 suffix = last.toLongLong(&ok);
        if (!ok || suffix <= 0) return std::nullopt;
        if (size == 0) return std::pair<qint64, qint64>{-1, -1};
        return std::pair<qint64, qint64>{std::max<qint64>(0, size - suffix), size - 1};
    }
    const qint64 start = first.toLongLong(&ok);
    if (!ok || start < 0) return std::nullopt;
    qint64 end = size - 1;
    if (!last.isEmpty()) {
        end = last.toLongLong(&ok);
        // Compared before the end is cut to the file: "bytes=1500-1600" of 1000 bytes must reach
        // the check below and count as unsatisfiable. Cut first, its end of 999 would lie before
        // 1500 and the header would pass as nonsense.
        if (!ok || end < start) return std::nullopt;
        end = std::min(end, size - 1);
    }
    if (start >= size) return std::pair<qint64, qint64>{-1, -1};
    return std::pair<qint64, qint64>{start, end};
}

} // namespace

// One connection: reads the head, then streams the body to a file (PUT) or a file to the socket (GET).
class TransferConnection : public QObject {
public:
    // The object is a child of its socket and goes with it. Deletion is deferred to the event
    // loop, so onDropped() can still clean up an unfinished PUT.
    TransferConnection(FileTransferServer &server, QTcpSocket *socket) : QObject(socket), m_server(server), m_socket(socket) {
        connect(socket, &QTcpSocket::readyRead, this, [this] { onReadable(); });
        connect(socket, &QTcpSocket::bytesWritten, this, [this] { sendMore(); });
        connect(socket, &QTcpSocket::disconnected, this, [this] { onDropped(); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

private:
    // A PUT goes through all four in order, a GET or an early error skips Body, and a connection
    // lost in Body jumps to Done.
    enum class State { Head, Body, Answering, Done };

    void onReadable() {
        if (m_state == State::Head) {
            m_buffer += m_socket->readAll();
            const qsizetype end = m_buffer.indexOf("\r\n\r\n");
            if (end < 0) {
                if (m_buffer.size() > kMaxHeadBytes) answer({400, "head too large\n"});
                return;
            }
            const QByteArray rest = m_buffer.mid(end + 4);
            const auto head = parseHead(m_buffer.left(end));
            m_buffer.clear();
            if (!head) return answer({400, "bad request\n"});
            begin(*head);
            // Bytes that arrived together with the head already belong to the body. An empty body
            // has been answered inside begin() and is no longer in this state.
            if (m_state == State::Body) consume(rest);
            return;
        }
        if (m_state == State::Body) {
            consume(m_socket->read(std::min<qint64>(m_remaining, FileTransferServer::kSliceBytes * 4)));
            // readyRead is not emitted again for bytes already waiting, so what one read of at
            // most 262144 bytes leaves behind has to be fetched here.
            if (m_state == State::Body && m_socket->bytesAvailable() > 0) onReadable();
            return;
        }
        m_socket->readAll();  // nothing more is expected on this connection
    }

    void begin(const FileTransferServer::Head &head) {
        if (head.method == "GET") {
            if (!m_server.m_get) return answer({404, "not found\n"});
            // Kept aside because answer() sees only the handler's Answer, not the request head.
            m_range = head.headers.value("range");
            return answer(m_server.m_get(head));
        }
        if (head.method != "PUT" || !m_server.m_put) return answer({405, "method not allowed\n"});
        // The declared length is the only thing that tells where the body ends.
        if (head.contentLength < 0 || head.headers.contains("transfer-encoding"))
            return answer({411, "content-length required\n"});
        m_plan = m_server.m_put(head);
        m_remaining = head.contentLength;
        if (!m_plan.refusal) {
            m_file = std::make_unique<QFile>(m_plan.target);
            // The handler has accepted by now, so an earlier file at the target is emptied only
            // for an accepted PUT. If opening fails, the plan becomes a refusal and the body is
            // still read to its end.
            if (!m_file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                m_file.reset();
                m_plan.refusal = FileTransferServer::Answer{500, "cannot store\n"};
                m_plan.finish = nullptr;
            }
        }
        m_state = State::Body;
        // No further bytes will come to trigger consume(), so an empty body is completed at once
        // and leaves an empty file.
        if (m_remaining == 0) finishBody();
    }

    void consume(const QByteArray &bytes) {
        if (bytes.isEmpty()) return;
        // Anything sent beyond the declared length is cut off here.
        const QByteArray part = bytes.left(m_remaining);
        m_remaining -= part.size();
        // After a failed write the partial file is removed and the rest of the body is only
        // counted down; the 500 follows once it has all arrived.
        if (m_file && m_file->write(part) != part.size()) {
            m_file->close();
            QFile::remove(m_plan.target);
            m_file.reset();
            m_plan.refusal = FileTransferServer::Answer{500, "cannot store\n"};
        }
        if (m_remaining == 0) finishBody();
    }

    // The file is closed first, so its bytes are flushed before finish(true) may look at it.
    void finishBody() {
        if (m_file) m_file->close();
        m_file.reset();
        if (m_plan.refusal) return answer(*m_plan.refusal);
        answer(m_plan.finish ? m_plan.finish(true) : FileTransferServer::Answer{});
    }

    void onDropped() {
        // In the other states no upload is open, so there is nothing to undo.
        if (m_state != State::Body) return;
        m_state = State::Done;
        if (m_file) {
            m_file->close();
            m_file.reset();
            QFile::remove(m_plan.target);
        }
        if (!m_plan.refusal && m_plan.finish) m_plan.finish(false);
    }

    // Sends the head, and a text body with it; a file is only opened here and left to sendMore().
    // If it cannot be opened, the method calls itself with a 404 that has no file path, so it
    // cannot recurse further.
    void answer(const FileTransferServer::Answer &a) {
        m_state = State::Answering;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(a.status) + ' ' + reasonOf(a.status) + "\r\n";
        qint64 length = a.body.size();
        if (!a.filePath.isEmpty()) {
            m_source = std::make_unique<QFile>(a.filePath);
            if (!m_source->open(QIODevice::ReadOnly)) {
                m_source.reset();
                return answer({404, "not found\n"});
            }
            // A player seeking in a video (or reading an index at its end) asks for a part, as of any
            // storage bucket; without parts it cannot play such a file at all.
            const qint64 size = m_source->size();
            length = size;
            const auto range = m_range.isEmpty() ? std::nullopt : byteRange(m_range, size);
            if (range && range->first < 0) {
                m_source.reset();
                m_socket->write("HTTP/1.1 416 " + reasonOf(416) + "\r\nContent-Range: bytes */" + QByteArray::number(size) +
                                "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                m_state = State::Done;
                m_socket->disconnectFromHost();
                return;
            }
            if (range) {
                head = "HTTP/1.1 206 " + reasonOf(206) + "\r\nContent-Range: bytes " + QByteArray::number(range->first) + '-' +
                       QByteArray::number(range->second) + '/' + QByteArray::number(size) + "\r\n";
                m_source->seek(range->first);
                // Both ends are inclusive: bytes 100 to 199 make a length of 100.
                length = range->second - range->first + 1;
            }
            m_left = length;
            head += "Accept-Ranges: bytes\r\nContent-Type: " + a.contentType + "\r\n";
        } else {
            head += "Content-Type: text/plain\r\n";
        }
        head += "Content-Length: " + QByteArray::number(length) + "\r\nConnection: close\r\n\r\n";
        m_socket->write(head + (m_source ? QByteArray() : a.body));
        sendMore();
    }

    void sendMore() {
        // bytesWritten also fires for PUT connections and after the last slice, when there is
        // nothing to send.
        if (m_state != State::Answering) return;
        while (m_source && m_socket->bytesToWrite() < kWriteAhead) {
            // m_left stops the reading at the end of a range. Once it is 0 the slice is empty,
            // which ends the transfer, as does a file that yields no more bytes.
            const QByteArray slice = m_source->read(std::min(m_left, FileTransferServer::kSliceBytes));
            if (slice.isEmpty()) {
                m_source.reset();
                break;
            }
            m_left -= slice.size();
            m_socket->write(slice);
        }
        if (!m_source) {
            m_state = State::Done;
            // Qt sends what is still queued before it closes the socket.
            m_socket->disconnectFromHost();
        }
    }

    FileTransferServer &m_server;
    QTcpSocket *m_socket;
    State m_state = State::Head;
    QByteArray m_buffer;
    qint64 m_remaining = 0;
    FileTransferServer::PutPlan m_plan;
    // Set only while a PUT is being stored; null during a refused body, which is how consume()
    // knows to drop the bytes.
    std::unique_ptr<QFile> m_file;
    std::unique_ptr<QFile> m_source;
    qint64 m_left = 0;     // bytes of the file still to send
    QByteArray m_range;    // a GET's "Range" header
};

FileTransferServer::FileTransferServer(QObject *parent) : QObject(parent), m_tcp(new QTcpServer(this)) {
    // One signal may stand for several waiting connections, hence the loop. Each connection object
    // is owned by its socket.
    connect(m_tcp, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_tcp->nextPendingConnection()) new TransferConnection(*this, socket);
    });
}

FileTransferServer::~FileTransferServer() = default;

// With port 0 the system picks a free port, which port() and url() then report, so call this
// before them.
bool FileTransferServer::listen(const QHostAddress &address, quint16 port) { return m_tcp->listen(address, port); }

quint16 FileTransferServer::port() const { return m_tcp->serverPort(); }

QUrl FileTransferServer::url(const QString &path) const {
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(port());
    url.setPath(path);
    return url;
}

} // namespace vintorra::devservice
