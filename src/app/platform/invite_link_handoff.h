#pragma once

#include "core/utils/clock.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QLocalServer;
class QLocalSocket;

namespace vintorra {

// The hand-off of an invite link from a second start of the program to the instance that already
// runs. The decisions (what counts as a link, how it is encoded) are portable; the transport is a
// local socket here and a window message on Windows (runner/).
namespace invitehandoff {

inline constexpr char16_t kInvitePrefix[] = u"quorvalin://invite/";
// Ties a window message to this program (the bytes spell "QVDL").
inline constexpr quint32 kCopyDataTag = 0x5156444C;
// A link is short; anything longer is not one and is not read further.
inline constexpr int kMaxPayloadBytes = 4096;

// True when the lower-cased argument begins with "quorvalin://invite/" and is longer than it.
bool isInviteLinkArgument(const QString &argument);
// The first argument that is an invite link, exactly as typed (the program name excluded).
std::optional<QString> findInviteLinkArgument(const QStringList &argumentsAfterProgram);

// The link's UTF-8 bytes followed by one NUL byte; empty when the link is empty or is not valid
// UTF-16 (an unpaired surrogate), in which case it cannot be handed off.
QByteArray encodePayload(const QString &link);
// The received bytes without one trailing NUL byte, as text.
QString decodePayload(const QByteArray &payload);

// Where the running instance listens: a per-user socket in the user's runtime folder.
QString defaultServerName();

} // namespace invitehandoff

// Serves hand-offs in the running instance. Each connection delivers one link (bytes up to a NUL
// or the end of the stream, at most kMaxPayloadBytes), is answered with one acknowledgement byte
// once the link has been passed on, and is closed.
class InviteLinkHandoffServer : public QObject {
    Q_OBJECT
public:
    explicit InviteLinkHandoffServer(QString serverName, QObject *parent = nullptr);
    ~InviteLinkHandoffServer() override;

    // Starts listening without blocking; `started` tells the outcome. When another live instance
    // already serves the name this one stays silent (the first instance keeps receiving links); a
    // socket left behind by an instance that is gone is replaced.
    void start();
    bool isListening() const;

signals:
    void linkReceived(const QString &link);
    // Listening started (true) or was given up because another instance serves the name (false).
    void started(bool listening);

private:
    void listenNow();
    struct PendingHandoff {
        QByteArray buffer;
        bool done = false;
    };
    void onNewConnection();
    void finishConnection(QLocalSocket *socket, PendingHandoff &pending);

    QString m_serverName;
    std::unique_ptr<QLocalServer> m_server;
};

// Hands one link to the running instance and reports whether it was taken. Gives up (false) when
// nobody listens, when the connection fails, or when no acknowledgement arrives within `timeout`.
class InviteLinkHandoffClient : public QObject {
    Q_OBJECT
public:
    InviteLinkHandoffClient(QString serverName, Clock &clock, Millis timeout, QObject *parent = nullptr);
    ~InviteLinkHandoffClient() override;

    void start(const QString &link);
    bool isFinished() const { return m_finished; }
    bool wasAccepted() const { return m_accepted; }

signals:
    void finished(bool accepted);

private:
    void finish(bool accepted);

    QString m_serverName;
    Clock &m_clock;
    Millis m_timeout;
    QPointer<QLocalSocket> m_socket;
    std::unique_ptr<ClockTimer> m_deadline;
    QByteArray m_payload;
    bool m_finished = false;
    bool m_accepted = false;
};

} // namespace vintorra
