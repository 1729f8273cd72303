/*
 * Runs a WebSocket service inside the test process on top of QtHttpServer. A request first passes
 * handleRequest, which answers plain HTTP, refuses an upgrade or lets it through; an accepted
 * socket is then wrapped in a ServiceConnection by onWebSocket. Each incoming message becomes a
 * ReceivedFrame that is recorded, signalled and, if it decoded as a JSON object, handed to the
 * handler of its type or to the fallback. Handlers answer through the ServiceRequest they are
 * given. Nothing arrives until listen has succeeded.
 */
#include "ws_service_host.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebSocket>

namespace vintorra::testing {

// --- ServiceConnection ------------------------------------------------------------------------

ServiceConnection::ServiceConnection(int id, QWebSocket *socket, QObject *parent)
    : QObject(parent), m_id(id), m_socket(socket), m_requestUrl(socket->requestUrl()) {
    // The socket arrives without an owner, since onWebSocket released it; from here it is deleted
    // together with this connection.
    socket->setParent(this);
    QObject::connect(socket, &QWebSocket::disconnected, this, &ServiceConnection::closed);
}

ServiceConnection::~ServiceConnection() = default;

// Tells a missing key from an empty one: "?a=" gives an empty string for "a" and nullopt for "b".
std::optional<QString> ServiceConnection::queryValue(const QString &key) const {
    const QUrlQuery q(m_requestUrl);
    if (!q.hasQueryItem(key)) return std::nullopt;
    return q.queryItemValue(key, QUrl::FullyDecoded);
}

bool ServiceConnection::isOpen() const { return m_socket && m_socket->state() == QAbstractSocket::ConnectedState; }

void ServiceConnection::sendFrame(const QJsonObject &frame) {
    sendText(QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact)));
}

// On a connection that is no longer open the text is dropped silently, so a late reply does no
// harm.
void ServiceConnection::sendText(const QString &text) {
    if (isOpen()) m_socket->sendTextMessage(text);
}

void ServiceConnection::sendBinary(const QByteArray &bytes) {
    if (isOpen()) m_socket->sendBinaryMessage(bytes);
}

void ServiceConnection::close(QWebSocketProtocol::CloseCode code, const QString &reason) {
    if (m_socket) m_socket->close(code, reason);
}

// Drops the connection without the closing handshake that close() performs, so the peer gets no
// close code or reason.
void ServiceConnection::abort() {
    if (m_socket) m_socket->abort();
}

// --- ServiceRequest ---------------------------------------------------------------------------

ServiceRequest::ServiceRequest(ServiceConnection *connection, ReceivedFrame frame)
    : m_connection(connection), m_frame(std::move(frame)) {}

// The reply type derives from the request's: "user.me" is answered as "user.me.response", and
// replyError makes it "user.me.error".
void ServiceRequest::reply(const QJsonObject &payload) const {
    replyAs(m_frame.type + QStringLiteral(".response"), payload);
}

void ServiceRequest::replyAs(const QString &type, const QJsonObject &payload) const {
    QJsonObject frame{{"type", type}, {"payload", payload}};
    // The id is echoed only if the request carried one as a string; otherwise the reply has no
    // "request_id" at all.
    if (m_frame.requestId) frame.insert("request_id", *m_frame.requestId);
    send(frame);
}

void ServiceRequest::replyError(const QString &message, const QJsonObject &extra) const {
    QJsonObject payload = extra;
    // Inserted after `extra` is copied, so `message` wins over an "error" key in `extra`.
    payload.insert("error", message);
    replyAs(m_frame.type + QStringLiteral(".error"), payload);
}

void ServiceRequest::send(const QJsonObject &frame) const {
    if (m_connection) m_connection->sendFrame(frame);
}

// --- WsServiceHost ----------------------------------------------------------------------------

namespace {

// QtHttpServer warns about every upgrade its server refuses ("WebSocket received but no slots
// connected … or request not handled"); here a refusal is the host's decision, not a fault.
QLoggingCategory::CategoryFilter g_previousFilter = nullptr;

void quietRefusals(QLoggingCategory *category) {
    // The earlier filter runs first so that it cannot switch the warning back on afterwards. It is
    // still null while installFilter passes the existing categories through this function, hence
    // the check.
    if (g_previousFilter) g_previousFilter(category);
    if (qstrcmp(category->categoryName(), "qt.httpserver") == 0) category->setEnabled(QtWarningMsg, false);
}

bool isWebSocketUpgrade(const QHttpServerRequest &request) {
    return request.value("upgrade").compare("websocket", Qt::CaseInsensitive) == 0;
}

} // namespace

WsServiceHost::WsServiceHost(QObject *parent) : QAbstractHttpServer(parent) {
    // The filter is process-wide and must be installed once. A second installation would return
    // quietRefusals itself as the previous filter, and it would then call itself without end.
    static const bool filtered = [] {
        g_previousFilter = QLoggingCategory::installFilter(quietRefusals);
        return true;
    }();
    Q_UNUSED(filtered);
    QObject::connect(this, &QAbstractHttpServer::newWebSocketConnection, this, &WsServiceHost::onWebSocket);
}

// The connections are children, deleted by the QObject base after this class's own part is gone.
// Cutting their signals first keeps a socket that closes during that time from emitting
// connectionClosed on a half-destroyed host.
WsServiceHost::~WsServiceHost() {
    for (const auto &c : std::as_const(m_connections))
        if (c) c->disconnect(this);
}

// A host listens once: a second call returns false and leaves the first server running. After a
// failed attempt nothing is kept, so the call can be repeated with another port. With port 0 the
// system picks a free one, which port() then reports.
bool WsServiceHost::listen(const QHostAddress &address, quint16 port) {
    if (m_tcp) return false;
    auto *tcp = new QTcpServer(this);
    if (!tcp->listen(address, port)) {
        delete tcp;
        return false;
    }
    bind(tcp);
    m_tcp = tcp;
    return true;
}

quint16 WsServiceHost::port() const { return m_tcp ? m_tcp->serverPort() : 0; }

QUrl WsServiceHost::url() const {
    return QUrl(QStringLiteral("ws://%1:%2/ws").arg(m_tcp ? m_tcp->serverAddress().toString() : QString()).arg(port()));
}

// Pausing leaves open connections alone. New ones wait in the system's queue, so a client may
// connect at TCP level yet get no handshake answer until accepting resumes.
void WsServiceHost::setAccepting(bool accepting) {
    if (!m_tcp) return;
    if (accepting)
        m_tcp->resumeAccepting();
    else
        m_tcp->pauseAccepting();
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

// Searched from the newest back, so after a reconnect the latest session is found even if an older
// one is still open.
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

// Only the path counts: "/ws?token=x" is let through, while "/ws/" gets 404.
std::optional<int> WsServiceHost::upgradeRefusal(const QUrl &target) const {
    return target.path() == QLatin1String("/ws") ? std::nullopt : std::optional<int>(404);
}

QHttpServerResponse WsServiceHost::answerHttp(const QHttpServerRequest &) {
    return QHttpServerResponse(QHttpServerResponse::StatusCode::NotFound);
}

// Plain HTTP returns true because it has been answered in full here.
bool WsServiceHost::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) {
    if (!isWebSocketUpgrade(request)) {
        answerHttp(request).write(makeResponder(request, socket));
        return true;
    }
    // For an upgrade, true lets QtHttpServer answer the handshake; false makes it close the
    // connection after this answer.
    const std::optional<int> refusal = upgradeRefusal(request.url());
    if (!refusal) return true;
    QHttpServerResponse response(QByteArrayLiteral("text/plain"), QByteArrayLiteral("refused\n"),
                                 static_cast<QHttpServerResponse::StatusCode>(*refusal));
    response.addHeader(QByteArrayLiteral("Connection"), QByteArrayLiteral("close"));
    response.write(makeResponder(request, socket));
    return false;
}

void WsServiceHost::missingHandler(const QHttpServerRequest &, QTcpSocket *) {
    // Called only after handleRequest refused an upgrade, which it has answered already.
}

void WsServiceHost::onWebSocket() {
    // Takes all pending sockets, since several may be waiting when the signal is handled.
    while (std::unique_ptr<QWebSocket> accepted = nextPendingWebSocketConnection()) {
        QWebSocket *socket = accepted.release();
        auto *connection = new ServiceConnection(m_nextConnectionId++, socket, this);
        m_connections.append(connection);
        // The lambdas below live as long as the host and the socket, not the wrapper, so they
        // check that the connection still exists before using it.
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
        // Emitted last, when the connection is listed and its messages are already hooked up, so a
        // slot may look it up or send at once.
        Q_EMIT connectionOpened(connection);
    }
}

// Binary messages and text that is not a JSON object are recorded too, with `decoded` not set
// here, but reach no handler.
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
            // Kept apart from `payload` because a payload that is not an object, such as 5, also
            // reads as an empty object there.
            frame.hasPayload = frame.object.contains("payload");
            frame.payload = frame.object.value("payload").toObject();
        }
    }
    // Recorded before the handler runs, so framesOf already includes the frame being answered.
    m_frames.append(frame);
    Q_EMIT frameReceived(frame);
    if (frame.decoded) dispatch(connection, frame);
}

// A frame without a string "type" has an empty type and normally ends at the fallback; with no
// fallback set it goes unanswered.
void WsServiceHost::dispatch(ServiceConnection *connection, const ReceivedFrame &frame) {
    // A copy: the handler may replace or remove itself while it runs.
    const Handler handler = m_handlers.value(frame.type, m_fallback);
    if (handler) handler(ServiceRequest(connection, frame));
}

} // namespace vintorra::testing
