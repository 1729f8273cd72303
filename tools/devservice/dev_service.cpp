/*
 * Runs a loopback service that answers typed requests over WebSocket and plain HTTP for the
 * families installed in it. An upgrade is first vetted by its token, then the opened connection is
 * tagged with session id, user id and a push counter. Session requests, pushes and forced closes
 * all find their way back through those tags. Account and session state lives in the shared
 * account store, so a revoke made there shows at the next request on an open connection. Teardown
 * has to take the host down before the families whose handlers it holds.
 */
#include "dev_service.h"

#include "families/families.h"
#include "password_hasher.h"

#include "core/utils/clock.h"

#include <QUrlQuery>

#include <cstdio>

namespace vintorra::devservice {

namespace {
const QString kSessionIdKey = QStringLiteral("session_id");
const QString kUserIdKey = QStringLiteral("user_id");
const QString kSeqKey = QStringLiteral("seq");
} // namespace

// --- DevServiceHost --------------------------------------------------------------------------------

DevServiceHost::DevServiceHost(AccountStore &accounts, HttpRoutes &http, QObject *parent)
    : WsServiceHost(parent), m_accounts(accounts), m_http(http) {}

// Returns the HTTP status to refuse with, or nothing to let the upgrade through. The path is
// judged before the outage flag, so a wrong path gets 404 even while the service is down.
std::optional<int> DevServiceHost::upgradeRefusal(const QUrl &target) const {
    if (target.path() != QLatin1String("/ws")) return 404;
    if (m_down) return 503;
    const QUrlQuery query(target);
    // No token at all is accepted: such a connection carries no session and can use just the
    // public requests, such as signing in to obtain a token.
    if (!query.hasQueryItem(QStringLiteral("token"))) return std::nullopt;
    // Full decoding turns percent escapes back into characters, so the lookup sees the token as it
    // was issued.
    const QString token = query.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded);
    return m_accounts.sessionByAccessToken(token) ? std::nullopt : std::optional<int>(401);
}

// The route table is held by reference, so routes that families add after the host was built are
// served too.
QHttpServerResponse DevServiceHost::answerHttp(const QHttpServerRequest &request) { return m_http.answer(request); }

// --- DevService ------------------------------------------------------------------------------------

DevService::DevService(Clock &clock, QObject *parent) : DevService(clock, standardFamilies(), parent) {}

// Members are initialised in the order the header declares them: the registry must precede the
// three stores created in it, and the routes and accounts must precede the host that refers to
// them.
DevService::DevService(Clock &clock, std::vector<std::unique_ptr<ServiceFamily>> families, QObject *parent)
    : QObject(parent), m_clock(clock), m_accounts(m_stores.create<AccountStore>(clock)),
      m_pins(m_stores.create<PinBook>(clock)), m_files(m_stores.create<FileStore>(clock)),
      m_host(std::make_unique<DevServiceHost>(m_accounts, m_http)), m_transfers(std::make_unique<FileTransferServer>()) {
    // Set before the families are installed, so one that prints during its install already has a
    // console. The flush makes a line appear at once even when stdout is a pipe or a file.
    m_console = [](const QString &line) {
        std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
        std::fflush(stdout);
    };
    // "/ws" without an upgrade: what a token that is not (or no longer) valid would be told too.
    m_http.route(HttpRoutes::Method::Get, QStringLiteral("/ws"), [](const QHttpServerRequest &) {
        return httpError(QHttpServerResponse::StatusCode::Unauthorized, "invalid or expired access token");
    });
    QObject::connect(m_host.get(), &testing::WsServiceHost::connectionOpened, this, &DevService::onConnectionOpened);
    // Installed strictly in list order, because a family may look up a store that an earlier one
    // created. Ownership moves to m_families after the install, and the handlers that captured the
    // family stay valid because the object itself does not move.
    for (auto &family : families) {
        family->install(*this);
        m_families.push_back(std::move(family));
    }
}

DevService::~DevService() {
    // Closing the host closes its connections, whose hooks reach into the families: drop the hooks
    // first, and the host before the families and stores it refers to.
    m_connectedHooks.clear();
    m_disconnectedHooks.clear();
    QObject::disconnect(m_host.get(), nullptr, this, nullptr);
    for (ServiceConnection *connection : m_host->openConnections()) QObject::disconnect(connection, nullptr, this, nullptr);
    // Left to the implicit member destruction, m_families would go first, being declared after
    // m_host, while the host still held handlers pointing into it.
    m_host.reset();
    m_transfers.reset();
}

// The given port applies to the host alone; the transfer server asks for port 0, so the system
// picks a free one. It is not started when the host fails to listen.
bool DevService::listen(const QHostAddress &address, quint16 port) {
    return m_host->listen(address, port) && m_transfers->listen(address, 0);
}

// Splits at the first question mark, since setPath would escape it as part of the path: "/a?x=1"
// becomes path "/a" and query "x=1".
QUrl DevService::httpUrl(const QString &path) const {
    QUrl url(QStringLiteral("http://127.0.0.1:%1").arg(port()));
    const qsizetype q = path.indexOf(QLatin1Char('?'));
    url.setPath(q < 0 ? path : path.left(q));
    if (q >= 0) url.setQuery(path.mid(q + 1));
    return url;
}

void DevService::handlePublic(const QString &type, PublicHandler handler) { m_host->handle(type, std::move(handler)); }

void DevService::handleSession(const QString &type, SessionHandler handler) {
    // Wraps the handler in the access check. A connection without a session gets UNAUTHENTICATED;
    // one whose session was revoked, or whose user was deleted since it opened, gets
    // SESSION_REVOKED. The handler therefore receives a resolved caller and need not check again.
    m_host->handle(type, [this, handler = std::move(handler)](const ServiceRequest &request) {
        ServiceConnection *connection = request.connection();
        if (!connection || !connection->isSession()) {
            replyFailure(request, QStringLiteral("authentication required"), QStringLiteral("UNAUTHENTICATED"));
            return;
        }
        const std::optional<Caller> caller = callerOf(connection);
        if (!caller) {
            replyFailure(request, QStringLiteral("Session revoked"), QStringLiteral("SESSION_REVOKED"));
            return;
        }
        m_accounts.touch(caller->session);
        handler(request, *caller);
    });
}

// Looks the session up afresh on each call instead of caching it, which is how a revoke or
// deletion takes effect on a connection that is already open. Token expiry is not examined here,
// only the revoked and deleted flags.
std::optional<Caller> DevService::callerOf(ServiceConnection *connection) {
    if (!connection) return std::nullopt;
    DevSession *session = m_accounts.session(connection->attributes().value(kSessionIdKey).toString());
    if (!session || session->revoked) return std::nullopt;
    DevUser *user = m_accounts.user(session->userId);
    if (!user || user->deleted) return std::nullopt;
    return Caller{*user, *session, connection};
}

void DevService::onConnectionOpened(ServiceConnection *connection) {
    if (!connection->isSession()) return;
    // The handshake checked the token a moment ago; it is looked up again to learn its session.
    DevSession *session = m_accounts.sessionByAccessToken(connection->token().value_or(QString()));
    if (!session) {
        connection->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("invalid token"));
        return;
    }
    // These tags must be in place before the connected hooks run: callerOf and the per-user
    // lookups read them, and a hook that pushes to the user reaches this connection through them.
    connection->attributes().insert(kSessionIdKey, session->id);
    connection->attributes().insert(kUserIdKey, session->userId);
    connection->attributes().insert(kSeqKey, qint64(0));
    const QString userId = session->userId;
    const QString sessionId = session->id;
    // Captures the ids by value, so the hooks do not depend on the connection or the session
    // record at closing time. Connected before the opening hooks run, so a close caused by one of
    // them is still reported.
    QObject::connect(connection, &ServiceConnection::closed, this, [this, userId, sessionId] {
        for (const auto &hook : m_disconnectedHooks) hook(userId, sessionId);
    });
    if (const auto caller = callerOf(connection))
        for (const auto &hook : m_connectedHooks) hook(connection, *caller);
}

QList<ServiceConnection *> DevService::sessionConnections() const {
    QList<ServiceConnection *> out;
    for (ServiceConnection *c : m_host->openConnections())
        if (c->isSession() && c->attributes().contains(kSessionIdKey)) out.append(c);
    return out;
}

QList<ServiceConnection *> DevService::connectionsOfUser(const QString &userId) const {
    QList<ServiceConnection *> out;
    for (ServiceConnection *c : sessionConnections())
        if (c->attributes().value(kUserIdKey).toString() == userId) out.append(c);
    return out;
}

qint64 DevService::connectionSeq(const ServiceConnection *connection) const {
    return const_cast<ServiceConnection *>(connection)->attributes().value(kSeqKey).toLongLong();
}

// Two counters move here: user_seq rises once per push even with no connection open, while seq
// counts what one connection was sent. If a second connection opens after two pushes, the third
// push carries seq 3 on the first and seq 1 on the second, with user_seq 3 on both.
void DevService::pushToUser(const QString &userId, const QString &type, const QJsonObject &payload) {
    const qint64 userSeq = ++m_userSeq[userId];
    for (ServiceConnection *c : connectionsOfUser(userId)) {
        const qint64 seq = c->attributes().value(kSeqKey).toLongLong() + 1;
        c->attributes().insert(kSeqKey, seq);
        c->sendFrame(QJsonObject{{"type", type}, {"payload", payload}, {"seq", seq}, {"user_seq", userSeq}});
    }
    // Observers run even when the user has no open connection, so they can act for users who are
    // offline.
    for (const PushObserver &observer : m_pushObservers) observer(userId, type, payload);
}

// The flag goes up before the cuts, so a client that reconnects at once meets the 503. It covers
// the whole host: other users keep their open connections but cannot open new ones.
void DevService::startOutage(const QString &userId) {
    m_host->setDown(true);
    for (ServiceConnection *c : connectionsOfUser(userId)) c->abort();
}

// Closes with a policy code and a reason, unlike the bare abort of an outage. The loop walks a
// separate list, so connections leaving the host meanwhile do not disturb it.
void DevService::dropSessionConnections(const QString &sessionId, const QString &reason) {
    for (ServiceConnection *c : sessionConnections())
        if (c->attributes().value(kSessionIdKey).toString() == sessionId)
            c->close(QWebSocketProtocol::CloseCodePolicyViolated, reason);
}

DevUser &DevService::seedDemoUser() {
    DevUser &demo = seedDemoAccount(kDemoEmail, QStringLiteral("demo"), QStringLiteral("Demo"));
    seedDemoAccount(kSecondDemoEmail, QStringLiteral("demo2"), QStringLiteral("Lena"));
    return demo;
}

DevUser &DevService::seedDemoAccount(const QString &email, const QString &username, const QString &firstName) {
    // An existing account is returned untouched, and no password is printed for it.
    if (DevUser *existing = m_accounts.userByEmail(email)) return *existing;
    // No built-in password: a fresh one each start, shown only on this console.
    const QString password = newSecretToken(9);
    // Throws std::bad_variant_access if the store refuses, which can still happen when the user
    // name is taken under another e-mail.
    DevUser &user = *std::get<DevUser *>(m_accounts.createUser(username, email, password));
    user.emailVerified = true;
    user.firstName = firstName;
    user.lastName = QStringLiteral("User");
    user.timezone = QStringLiteral("Europe/Moscow");
    say(QStringLiteral("Demo account: %1 / %2").arg(email, password));
    return user;
}

// Setting an empty function with setConsole silences the service.
void DevService::say(const QString &line) const {
    if (m_console) m_console(line);
}

void replyFailure(const ServiceRequest &request, const QString &error, const QString &errorCode) {
    QJsonObject extra;
    if (!errorCode.isEmpty()) extra.insert("error_code", errorCode);
    request.replyError(error, extra);
}

// Not suited to passwords: trimming would change them, so the families read those from the payload
// directly.
QString textArg(const ServiceRequest &request, const char *key) {
    return request.payload().value(QLatin1String(key)).toString().trimmed();
}

} // namespace vintorra::devservice
