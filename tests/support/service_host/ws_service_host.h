#pragma once

#include <QHash>
#include <QHostAddress>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QUrl>
#include <QUrlQuery>
#include <QWebSocketProtocol>

#include <functional>
#include <memory>
#include <optional>

class QTcpSocket;
class QWebSocket;
class QWebSocketServer;

namespace vintorra::testing {

// One inbound frame as the service saw it. `hasPayload` tells a frame without a "payload" key from
// one with an empty payload.
struct ReceivedFrame {
    int connectionId = 0;
    bool onSession = false;  // arrived on a session connection (one that carried a token)
    bool binary = false;
    QByteArray bytes;        // the raw frame
    bool decoded = false;    // the text was one JSON object
    QJsonObject object;
    QString type;
    std::optional<QString> requestId;
    bool hasPayload = false;
    QJsonObject payload;
};

// One accepted WebSocket connection of the service.
class ServiceConnection : public QObject {
    Q_OBJECT
public:
    ServiceConnection(int id, QWebSocket *socket, QObject *parent = nullptr);
    ~ServiceConnection() override;

    int id() const { return m_id; }
    const QUrl &requestUrl() const { return m_requestUrl; }
    QUrlQuery query() const { return QUrlQuery(m_requestUrl); }
    std::optional<QString> queryValue(const QString &key) const;
    // A session connection carries the access token in its query; the auth connection has no query.
    bool isSession() const { return queryValue(QStringLiteral("token")).has_value(); }
    std::optional<QString> token() const { return queryValue(QStringLiteral("token")); }
    bool isOpen() const;

    void sendFrame(const QJsonObject &frame);
    void sendText(const QString &text);
    void sendBinary(const QByteArray &bytes);
    // Clean close with a close frame; the client sees the end of the stream.
    void close(QWebSocketProtocol::CloseCode code = QWebSocketProtocol::CloseCodeNormal, const QString &reason = {});
    // Drops the TCP connection without a close frame.
    void abort();

    // Free-form per-connection state for whoever builds on the host (the signed-in user, …).
    QVariantMap &attributes() { return m_attributes; }

Q_SIGNALS:
    void closed();

private:
    int m_id;
    QPointer<QWebSocket> m_socket;
    QUrl m_requestUrl;
    QVariantMap m_attributes;
};

// A request being answered. Copyable: a handler may keep it and answer later (a delayed reply that
// the test, not the wall clock, releases). Answers to a connection that has gone are dropped.
class ServiceRequest {
public:
    ServiceRequest(ServiceConnection *connection, ReceivedFrame frame);

    const ReceivedFrame &frame() const { return m_frame; }
    const QString &type() const { return m_frame.type; }
    const QJsonObject &payload() const { return m_frame.payload; }
    std::optional<QString> requestId() const { return m_frame.requestId; }
    ServiceConnection *connection() const { return m_connection.data(); }

    // {"type": <type>.response, "request_id": <id>, "payload": payload}
    void reply(const QJsonObject &payload) const;
    // The same with a reply type of the handler's choosing ("…success", "error", …).
    void replyAs(const QString &type, const QJsonObject &payload) const;
    // {"type": <type>.error, "request_id": <id>, "payload": {"error": message, …extra}}
    void replyError(const QString &message, const QJsonObject &extra = {}) const;
    // Any frame on the request's connection.
    void send(const QJsonObject &frame) const;

private:
    QPointer<ServiceConnection> m_connection;
    ReceivedFrame m_frame;
};

// The frame and connection machinery of a stand-in service: a WebSocket server on loopback that
// accepts the endpoint path "/ws" only, records every inbound frame, and hands requests to
// handlers registered per request type. Tests (FakeService) and the devservice build on it.
class WsServiceHost : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const ServiceRequest &)>;

    explicit WsServiceHost(QObject *parent = nullptr);
    ~WsServiceHost() override;

    bool listen(const QHostAddress &address = QHostAddress::LocalHost, quint16 port = 0);
    quint16 port() const;
    // "ws://127.0.0.1:<port>/ws"
    QUrl url() const;

    void handle(const QString &type, Handler handler);
    void removeHandler(const QString &type);
    // For request types without a handler; without one such requests stay unanswered.
    void setFallbackHandler(Handler handler);

    QList<ServiceConnection *> openConnections() const;
    ServiceConnection *connection(int id) const;
    // The newest open connection of each kind, or none.
    ServiceConnection *sessionConnection() const;
    ServiceConnection *authConnection() const;
    int acceptedConnectionCount() const { return m_nextConnectionId - 1; }

    const QList<ReceivedFrame> &frames() const { return m_frames; }
    QList<ReceivedFrame> framesOf(const QString &type) const;
    void clearFrames() { m_frames.clear(); }

    // Sends a frame to every open session connection.
    void broadcast(const QJsonObject &frame);

Q_SIGNALS:
    void connectionOpened(vintorra::testing::ServiceConnection *connection);
    void connectionClosed(vintorra::testing::ServiceConnection *connection);
    void frameReceived(const vintorra::testing::ReceivedFrame &frame);

protected:
    // `Http` hands the socket, request still unread, to serveHttp: a host that also answers plain
    // HTTP on its port (or refuses an upgrade with its own status) takes it from there.
    enum class HandshakeAction { Accept, Refuse, Stall, Http };
    // Decides on an upgrade request (its path and query) before the WebSocket handshake is answered.
    virtual HandshakeAction handshakeAction(const QUrl &target) const;
    // The default answers 404 and closes, like Refuse.
    virtual void serveHttp(QTcpSocket *socket);
    // Every decoded inbound object goes here; the default looks up the handler of its type.
    virtual void dispatch(ServiceConnection *connection, const ReceivedFrame &frame);

private:
    void onTcpConnection();
    void onHandshakeBytes(QTcpSocket *socket);
    void onWebSocket();
    void onMessage(ServiceConnection *connection, const QByteArray &bytes, bool binary);

    QTcpServer m_tcp;
    std::unique_ptr<QWebSocketServer> m_ws;
    QHash<QString, Handler> m_handlers;
    Handler m_fallback;
    QList<QPointer<ServiceConnection>> m_connections;
    QList<QPointer<QTcpSocket>> m_stalled;
    QList<ReceivedFrame> m_frames;
    int m_nextConnectionId = 1;
};

} // namespace vintorra::testing
