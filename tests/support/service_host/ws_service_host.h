#pragma once

#include <QAbstractHttpServer>
#include <QHash>
#include <QHostAddress>
#include <QHttpServerResponse>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QUrlQuery>
#include <QWebSocketProtocol>

#include <functional>
#include <memory>
#include <optional>

class QTcpServer;
class QTcpSocket;
class QWebSocket;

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

// The frame and connection machinery of a stand-in service, on QtHttpServer: one loopback port where
// WebSocket upgrades to the endpoint path "/ws" become connections (others are refused before they
// are answered) and every other request goes to the host's HTTP side. It records every inbound frame
// and hands requests to handlers registered per request type. Tests (FakeService) and the devservice
// build on it.
class WsServiceHost : public QAbstractHttpServer {
    Q_OBJECT
public:
    using Handler = std::function<void(const ServiceRequest &)>;

    explicit WsServiceHost(QObject *parent = nullptr);
    ~WsServiceHost() override;

    // Listens on one port (hides QAbstractHttpServer::listen, which answers the port).
    bool listen(const QHostAddress &address = QHostAddress::LocalHost, quint16 port = 0);
    quint16 port() const;
    // "ws://127.0.0.1:<port>/ws"
    QUrl url() const;

    // While not accepting, new connections wait in the listen queue: their upgrade request is sent
    // and never answered (a stalled handshake) until accepting resumes.
    void setAccepting(bool accepting);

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
    // Decides on a WebSocket upgrade before it is answered: none accepts it, a status refuses it with
    // that status. The default accepts the path "/ws" and refuses others with 404.
    virtual std::optional<int> upgradeRefusal(const QUrl &target) const;
    // Answers a request that is no WebSocket upgrade; the default is 404.
    virtual QHttpServerResponse answerHttp(const QHttpServerRequest &request);
    // Every decoded inbound object goes here; the default looks up the handler of its type.
    virtual void dispatch(ServiceConnection *connection, const ReceivedFrame &frame);

    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    void onWebSocket();
    void onMessage(ServiceConnection *connection, const QByteArray &bytes, bool binary);

    QPointer<QTcpServer> m_tcp;  // owned by the base once bound
    QHash<QString, Handler> m_handlers;
    Handler m_fallback;
    QList<QPointer<ServiceConnection>> m_connections;
    QList<ReceivedFrame> m_frames;
    int m_nextConnectionId = 1;
};

} // namespace vintorra::testing
