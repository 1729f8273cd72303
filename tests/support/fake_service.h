#pragma once

#include "ws_service_host.h"

#include <QSet>

namespace vintorra::testing {

// The service as tests need it: scripted replies per request type, pushed server events, broken
// frames, connections closed or dropped at a chosen moment, refused or stalled handshakes, and the
// record of every received frame. Nothing here waits for wall time: a held reply goes out when the
// test releases it.
//
//   FakeService service;            // listens on 127.0.0.1:<free port>, path "/ws"
//   service.replyWith("space.list", {{"spaces", QJsonArray{}}});
//   service.holdReplies("message.send");
//   …
//   service.releaseHeld("message.send");
class FakeService : public WsServiceHost {
    Q_OBJECT
public:
    enum class Handshake { Accept, Refuse, Stall };

    explicit FakeService(QObject *parent = nullptr);

    // --- replies ------------------------------------------------------------------------------
    // {"type": type + suffix, "request_id": id, "payload": payload}
    void replyWith(const QString &type, const QJsonObject &payload, const QString &suffix = QStringLiteral(".response"));
    // {"type": type + ".error", "request_id": id, "payload": {"error": message, …extra}}
    void replyError(const QString &type, const QString &message, const QJsonObject &extra = {});
    // A reply without "request_id" whose type is type + suffix (".response", ".success", ".error").
    void replyWithoutId(const QString &type, const QJsonObject &payload, const QString &suffix = QStringLiteral(".response"));
    // A reply carrying a request id that matches nothing.
    void replyWithWrongId(const QString &type, const QJsonObject &payload, const QString &suffix = QStringLiteral(".response"));
    // Requests of this type are kept until releaseHeld answers them (oldest first) with `payload`.
    void holdReplies(const QString &type, const QJsonObject &payload = {});
    // Answers up to `count` held requests (all when negative); returns how many were answered.
    int releaseHeld(const QString &type, int count = -1);
    int heldCount(const QString &type) const;
    // Requests of this type are recorded and never answered.
    void noReply(const QString &type);
    // On a request of this type the connection it came on is closed cleanly, or dropped.
    void closeOnRequest(const QString &type, bool abort = false);

    // --- server pushes (to the newest session connection, else the newest connection) ----------
    void push(const QJsonObject &frame);
    // {"type": type, "payload": payload} plus top-level "seq"/"user_seq" when given.
    void pushEvent(const QString &type, const QJsonObject &payload = {}, std::optional<qint64> seq = {},
                   std::optional<qint64> userSeq = {});
    void pushText(const QString &text);  // several lines, bad JSON, …
    void pushBinary(const QByteArray &bytes);

    // --- connection control -------------------------------------------------------------------
    // A stalled handshake is one whose connection waits unaccepted: it holds every new connection.
    void setHandshake(Handshake mode);
    // Accept or Refuse, only for session connections (those carrying a token); the auth connection
    // is not affected.
    void setSessionHandshake(Handshake mode);
    // The HTTP status a refused upgrade is answered with (404 unless set; 401 is how the service
    // turns away a token it no longer knows).
    void setRefusalStatus(int status) { m_refusalStatus = status; }
    void closeSession(QWebSocketProtocol::CloseCode code = QWebSocketProtocol::CloseCodeNormal);
    void abortSession();
    void closeAll();

    // --- record -------------------------------------------------------------------------------
    // Requests only (frames that carry a type), in arrival order.
    QList<ReceivedFrame> requestsOf(const QString &type) const { return framesOf(type); }
    int count(const QString &type) const { return static_cast<int>(framesOf(type).size()); }
    // Spins the event loop until `n` frames of `type` have arrived (loopback I/O only).
    bool waitForRequests(const QString &type, int n = 1);
    bool waitForConnections(int accepted);

protected:
    std::optional<int> upgradeRefusal(const QUrl &target) const override;

private:
    ServiceConnection *pushTarget() const;

    Handshake m_handshake = Handshake::Accept;
    Handshake m_sessionHandshake = Handshake::Accept;
    int m_refusalStatus = 404;
    QHash<QString, QList<ServiceRequest>> m_held;
    QHash<QString, QJsonObject> m_heldPayload;
};

} // namespace vintorra::testing
