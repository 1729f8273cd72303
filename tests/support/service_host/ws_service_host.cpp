#include "ws_service_host.h"

#include <QJsonDocument>
#include <QTcpSocket>
#include <QWebSocket>
#include <QWebSocketServer>

namespace vintorra::testing {

// --- ServiceConnection ------------------------------------------------------------------------

ServiceConnection::ServiceConnection(int id, QWebSocket *socket, QObject *parent)
    : QObject(parent), m_id(id), m_socket(socket), m_requestUrl(socket->requestUrl()) {
    socket->setParent(this);
    QObject::connect(socket, &QWebSocket::disconnected, this, &ServiceConnection::closed);
}

ServiceConnection::~ServiceConnection() = default;

std::optional<QString> ServiceConnection::queryValue(const QString &key) const {
    const QUrlQuery q(m_requestUrl);
    if (!q.hasQueryItem(key)) return std::nullopt;
    return q.queryItemValue(key, QUrl::FullyDecoded);
}

bool ServiceConnection::isOpen() const { return m_socket && m_socket->state() == QAbstractSocket::ConnectedState; }

void ServiceConnection::sendFrame(const QJsonObject &frame) {
    sendText(QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact)));
}

void ServiceConnection::sendText(const QString &text) {
    if (isOpen()) m_socket->sendTextMessage(text);
}

void ServiceConnection::sendBinary(const QByteArray &bytes) {
    if (isOpen()) m_socket->sendBinaryMessage(bytes);
}

void ServiceConnection::close(QWebSocketProtocol::CloseCode code, const QString &reason) {
    if (m_socket) m_socket->close(code, reason);
}

void ServiceConnection::abort() {
    if (m_socket) m_socket->abort();
}

// --- ServiceRequest ---------------------------------------------------------------------------

ServiceRequest::ServiceRequest(ServiceConnection *connection, ReceivedFrame frame)
    : m_connection(connection), m_frame(std::move(frame)) {}

void ServiceRequest::reply(const QJsonObject &payload) const {
    replyAs(m_frame.type + QStringLiteral(".response"), payload);
}

void ServiceRequest::replyAs(const QString &type, const QJsonObject &payload) const {
    QJsonObject frame{{"type", type}, {"payload", payload}};
    if (m_frame.requestId) frame.insert("request_id", *m_frame.requestId);
    send(frame);
}

void ServiceRequest::replyError(const QString &message, const QJsonObject &extra) const {
    QJsonObject payload = extra;
    payload.insert("error", message);
    replyAs(m_frame.type + QStringLiteral(".error"), payload);
}

void ServiceRequest::send(const QJsonObject &frame) const {
    if (m_connection) m_connection->sendFrame(frame);
}

// --- WsServiceHost ----------------------------------------------------------------------------

WsServiceHost::WsServiceHost(QObject *parent)
    : QObject(parent),
      m_ws(std::make_unique<QWebSocketServer>(QStringLiteral("stand-in service"), QWebSocketServer::NonSecureMode)) {
    // The upgrade request is read here first, so the host can refuse or stall it by path; accepted
    // sockets are then handed to the WebSocket server.
    QObject::connect(&m_tcp, &QTcpServer::newConnection, this, &WsServiceHost::onTcpConnection);
    QObject::connect(m_ws.get(), &QWebSocketServer::newConnection, this, &WsServiceHost::onWebSocket);
}

WsServiceHost::~WsServiceHost() {
    for (const auto &c : std::as_const(m_connections))
        if (c) c->disconnect(this);
}

bool WsServiceHost::listen(const QHostAddress &address, quint16 port) { return m_tcp.listen(address, port); }

quint16 WsServiceHost::port() const { return m_tcp.serverPort(); }

QUrl WsServiceHost::url() const {
    return QUrl(QStringLiteral("ws://%1:%2/ws").arg(m_tcp.serverAddress().toString()).arg(port()));
}

void WsServiceHost::handle(const QString &type, Handler handler) { m_handlers.insert(type, std::move(handler)); }

void WsServiceHost::removeHandler(const QString &type) { m_handlers.remove(type); }

void WsServiceHost::setFallbackHandler(Handler handler) { m_fallback = std::move(handler); }

QList<ServiceConnection *> WsServiceHost::openConnections() const {
    QList<ServiceConnection *> out;
    for (const auto &c : m_connections)
        if (c && c->isOpen()) out.append(c.data());
    return out;
}

ServiceConnection *WsServiceHost::connection(int id) const {
    for (const auto &c : m_connections)
        if (c && c->id() == id) return c.data();
    return nullptr;
}

ServiceConnection *WsServiceHost::sessionConnection() const {
    for (auto it = m_connections.crbegin(); it != m_connections.crend(); ++it)
        if (*it && (*it)->isOpen() && (*it)->isSession()) return it->data();
    return nullptr;
}

ServiceConnection *WsServiceHost::authConnection() const {
    for (auto it = m_connections.crbegin(); it != m_connections.crend(); ++it)
        if (*it && (*it)->isOpen() && !(*it)->isSession()) return it->data();
    return nullptr;
}

QList<ReceivedFrame> WsServiceHost::framesOf(const QString &type) const {
    QList<ReceivedFrame> out;
    for (const auto &f : m_frames)
        if (f.type == type) out.append(f);
    return out;
}

void WsServiceHost::broadcast(const QJsonObject &frame) {
    for (auto *c : openConnections())
        if (c->isSession()) c->sendFrame(frame);
}

WsServiceHost::HandshakeAction WsServiceHost::handshakeAction(const QUrl &target) const {
    return target.path() == QLatin1String("/ws") ? HandshakeAction::Accept : HandshakeAction::Refuse;
}

void WsServiceHost::serveHttp(QTcpSocket *socket) {
    socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    socket->disconnectFromHost();
}

void WsServiceHost::onTcpConnection() {
    while (QTcpSocket *socket = m_tcp.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onHandshakeBytes(socket); });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        if (socket->bytesAvailable() > 0) onHandshakeBytes(socket);
    }
}

void WsServiceHost::onHandshakeBytes(QTcpSocket *socket) {
    // Only peek: the WebSocket server reads the request itself once the socket is handed over.
    const QByteArray head = socket->peek(socket->bytesAvailable());
    const qsizetype lineEnd = head.indexOf("\r\n");
    if (lineEnd < 0) return;
    const QList<QByteArray> parts = head.left(lineEnd).split(' ');
    const QUrl target(parts.size() >= 2 ? QString::fromUtf8(parts.at(1)) : QString());

    QObject::disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
    switch (handshakeAction(target)) {
    case HandshakeAction::Refuse:
        WsServiceHost::serveHttp(socket);
        return;
    case HandshakeAction::Http:
        serveHttp(socket);
        return;
    case HandshakeAction::Stall:
        // Read and never answer: the client's connect time-out is what ends this.
        socket->readAll();
        m_stalled.append(socket);
        return;
    case HandshakeAction::Accept:
        QObject::disconnect(socket, &QTcpSocket::disconnected, socket, nullptr);
        m_ws->handleConnection(socket);
        return;
    }
}

void WsServiceHost::onWebSocket() {
    while (QWebSocket *socket = m_ws->nextPendingConnection()) {
        auto *connection = new ServiceConnection(m_nextConnectionId++, socket, this);
        m_connections.append(connection);
        QPointer<ServiceConnection> guard(connection);
        QObject::connect(socket, &QWebSocket::textMessageReceived, this, [this, guard](const QString &text) {
            if (guard) onMessage(guard, text.toUtf8(), false);
        });
        QObject::connect(socket, &QWebSocket::binaryMessageReceived, this, [this, guard](const QByteArray &bytes) {
            if (guard) onMessage(guard, bytes, true);
        });
        QObject::connect(connection, &ServiceConnection::closed, this, [this, guard] {
            if (guard) Q_EMIT connectionClosed(guard);
        });
        Q_EMIT connectionOpened(connection);
    }
}

void WsServiceHost::onMessage(ServiceConnection *connection, const QByteArray &bytes, bool binary) {
    ReceivedFrame frame;
    frame.connectionId = connection->id();
    frame.onSession = connection->isSession();
    frame.binary = binary;
    frame.bytes = bytes;
    if (!binary) {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
        if (error.error == QJsonParseError::NoError && doc.isObject()) {
            frame.decoded = true;
            frame.object = doc.object();
            frame.type = frame.object.value("type").toString();
            if (frame.object.value("request_id").isString())
                frame.requestId = frame.object.value("request_id").toString();
            frame.hasPayload = frame.object.contains("payload");
            frame.payload = frame.object.value("payload").toObject();
        }
    }
    m_frames.append(frame);
    Q_EMIT frameReceived(frame);
    if (frame.decoded) dispatch(connection, frame);
}

void WsServiceHost::dispatch(ServiceConnection *connection, const ReceivedFrame &frame) {
    // A copy: the handler may replace or remove itself while it runs.
    const Handler handler = m_handlers.value(frame.type, m_fallback);
    if (handler) handler(ServiceRequest(connection, frame));
}

} // namespace vintorra::testing
