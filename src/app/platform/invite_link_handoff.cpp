/*
 * Passes an invite link from one instance of the program to another over a local socket. The
 * client writes the encoded link; the server collects bytes until a NUL, the size limit or the end
 * of the stream, emits the link, answers with one byte and closes. The client turns that answer,
 * an error or its deadline into a single `finished` signal. The server's start first probes the
 * name and listens only when the probe fails. Both sides work through signals and need a running
 * event loop.
 */
#include "platform/invite_link_handoff.h"

#include <QDebug>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

namespace vintorra {

namespace invitehandoff {

namespace {
const QString &prefix() {
    static const QString text = QString::fromUtf16(kInvitePrefix);
    return text;
}
constexpr char kAck = '\x06';
} // namespace

bool isInviteLinkArgument(const QString &argument) {
    // The size test turns away the bare prefix. Only the comparison uses the lower-cased copy, so
    // the link's own case is kept.
    return argument.size() > prefix().size() && argument.toLower().startsWith(prefix());
}

std::optional<QString> findInviteLinkArgument(const QStringList &argumentsAfterProgram) {
    for (const QString &argument : argumentsAfterProgram) {
        if (isInviteLinkArgument(argument)) return argument;
    }
    return std::nullopt;
}

QByteArray encodePayload(const QString &link) {
    if (link.isEmpty()) return {};
    // Refuse unpaired surrogates instead of letting the encoder replace them.
    for (qsizetype i = 0; i < link.size(); ++i) {
        const QChar c = link.at(i);
        if (c.isHighSurrogate()) {
            if (i + 1 >= link.size() || !link.at(i + 1).isLowSurrogate()) return {};
            // Steps over the low half of the pair, which the next round would otherwise refuse as
            // unpaired.
            ++i;
        } else if (c.isLowSurrogate()) {
            return {};
        }
    }
    QByteArray bytes = link.toUtf8();
    // The terminator lets the server finish while the client keeps the connection open to wait for
    // the answer.
    bytes.append('\0');
    return bytes;
}

QString decodePayload(const QByteArray &payload) {
    QByteArray bytes = payload;
    if (bytes.endsWith('\0')) bytes.chop(1);
    return QString::fromUtf8(bytes);
}

QString defaultServerName() {
#ifdef Q_OS_WIN
    return QStringLiteral("quorvalin-deep-links");
#else
    // The runtime folder belongs to the user alone (mode 0700), so nobody else can reach it.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) folder = QDir::tempPath();
    return QDir(folder).filePath(QStringLiteral("quorvalin-deep-links"));
#endif
}

} // namespace invitehandoff

// --- server ---------------------------------------------------------------------------------------

InviteLinkHandoffServer::InviteLinkHandoffServer(QString serverName, QObject *parent)
    : QObject(parent), m_serverName(std::move(serverName)) {}

InviteLinkHandoffServer::~InviteLinkHandoffServer() = default;

// `m_server` is null until start has been called.
bool InviteLinkHandoffServer::isListening() const { return m_server && m_server->isListening(); }

void InviteLinkHandoffServer::start() {
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server.get(), &QLocalServer::newConnection, this, &InviteLinkHandoffServer::onNewConnection);
    // Listening with access options replaces whatever holds the name, so first ask whether a live
    // instance answers there (then it keeps receiving the links) or the name is free or stale.
    // The probe is asynchronous: start-up never waits on it.
    auto *probe = new QLocalSocket(this);
    connect(probe, &QLocalSocket::connected, this, [this, probe] {
        // Both handlers are cut off before the abort, so no late error of the probe can reach
        // removeServer and take the name from the live instance.
        probe->disconnect(this);
        probe->abort();
        probe->deleteLater();
        Q_EMIT started(false);
    });
    connect(probe, &QLocalSocket::errorOccurred, this, [this, probe](QLocalSocket::LocalSocketError) {
        probe->disconnect(this);
        probe->deleteLater();
        // Has to come before listening; afterwards it would remove the new socket.
        QLocalServer::removeServer(m_serverName);
        listenNow();
    });
    probe->connectToServer(m_serverName);
}

void InviteLinkHandoffServer::listenNow() {
    const bool ok = m_server->listen(m_serverName);
    if (!ok) qWarning().noquote() << "InviteLinkHandoffServer: cannot listen:" << m_server->errorString();
    Q_EMIT started(ok);
}

void InviteLinkHandoffServer::onNewConnection() {
    // Several connections may be waiting when the signal is handled, so the loop empties the
    // queue.
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        // The server object owns its sockets at first; the new parent keeps this one until
        // finishConnection releases it.
        socket->setParent(this);
        // Both handlers share this state, so whichever runs first marks the connection as done for
        // the other.
        auto pending = std::make_shared<PendingHandoff>();
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, pending] {
            pending->buffer.append(socket->readAll());
            // A link may arrive in pieces, so the tests look at all bytes collected so far, not
            // just the latest ones.
            if (pending->buffer.contains('\0') || pending->buffer.size() >= invitehandoff::kMaxPayloadBytes) {
                finishConnection(socket, *pending);
            }
        });
        // The end of the stream also ends a link that came without a NUL.
        connect(socket, &QLocalSocket::disconnected, this, [this, socket, pending] { finishConnection(socket, *pending); });
    }
}

void InviteLinkHandoffServer::finishConnection(QLocalSocket *socket, PendingHandoff &pending) {
    if (pending.done) return;
    // Set before anything else, because closing the socket below can emit `disconnected` and enter
    // this method again.
    pending.done = true;
    const qsizetype nul = pending.buffer.indexOf('\0');
    // Without its terminator within the limit the payload is not a link; it is dropped unread.
    if (nul >= 0 || pending.buffer.size() < invitehandoff::kMaxPayloadBytes) {
        // Bytes after the first NUL are ignored. Without a NUL, 4095 bytes are still decoded at
        // the end of the stream, while 4096 are dropped.
        const QString link = invitehandoff::decodePayload(nul >= 0 ? pending.buffer.left(nul) : pending.buffer);
        // Another instance's start-up probe connects and leaves without sending anything; its
        // empty text emits no signal.
        if (!link.isEmpty()) Q_EMIT linkReceived(link);
    }
    if (socket->state() == QLocalSocket::ConnectedState) {
        socket->write(&invitehandoff::kAck, 1);
        socket->flush();
        // Lets waiting bytes go out before closing, where an abort would discard the
        // acknowledgement.
        socket->disconnectFromServer();
    }
    socket->deleteLater();
}

// --- client ---------------------------------------------------------------------------------------

InviteLinkHandoffClient::InviteLinkHandoffClient(QString serverName, Clock &clock, Millis timeout, QObject *parent)
    : QObject(parent), m_serverName(std::move(serverName)), m_clock(clock), m_timeout(timeout) {}

InviteLinkHandoffClient::~InviteLinkHandoffClient() {
    if (m_socket) m_socket->abort();
}

void InviteLinkHandoffClient::start(const QString &link) {
    m_payload = invitehandoff::encodePayload(link);
    if (m_payload.isEmpty()) {
        // Here `finished` is emitted before start returns, so listeners must be connected before
        // calling it.
        finish(false);
        return;
    }
    // One deadline spans connecting, writing and waiting for the answer.
    m_deadline = m_clock.singleShotTimer(m_timeout);
    connect(m_deadline.get(), &ClockTimer::timeout, this, [this] { finish(false); });
    m_deadline->start();

    m_socket = new QLocalSocket(this);
    connect(m_socket, &QLocalSocket::connected, this, [this] { m_socket->write(m_payload); });
    connect(m_socket, &QLocalSocket::readyRead, this, [this] {
        if (m_socket->readAll().contains(invitehandoff::kAck)) finish(true);
    });
    connect(m_socket, &QLocalSocket::errorOccurred, this, [this](QLocalSocket::LocalSocketError error) {
        // The server closing after its answer is not a failure once the answer arrived.
        if (error == QLocalSocket::PeerClosedError && m_socket->bytesAvailable() > 0) {
            if (m_socket->readAll().contains(invitehandoff::kAck)) {
                finish(true);
                return;
            }
        }
        finish(false);
    });
    m_socket->connectToServer(m_serverName);
}

void InviteLinkHandoffClient::finish(bool accepted) {
    // The answer, an error and the deadline can each lead here; the first one decides the result.
    if (m_finished) return;
    m_finished = true;
    m_accepted = accepted;
    if (m_deadline) m_deadline->stop();
    if (m_socket) {
        // Detached first, so that aborting cannot call back into the handlers above.
        m_socket->disconnect(this);
        m_socket->abort();
    }
    // Emitted last, when isFinished and wasAccepted already give the final result to the slots.
    Q_EMIT finished(accepted);
}

} // namespace vintorra
