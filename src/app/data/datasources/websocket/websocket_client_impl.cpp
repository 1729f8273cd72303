/*
 * Runs the client's WebSocket traffic as coroutines over two possible connections, a session one
 * and an auth one. doConnect and connectForAuth both open a socket through openChannel, which
 * returns a Channel that receives frames once listen has wired it up. A call to send enters a
 * request in m_pending, writes the frame and suspends until answer, failPending or its timer
 * completes the reply. Incoming text passes through handleText and processObject, which match
 * replies to that table and publish the rest. Closing empties the channel slot first, so later
 * signals of that socket find no channel. Code resuming from a wait checks that the client still
 * exists before it touches members.
 */
#include "data/datasources/websocket/websocket_client_impl.h"

#include "domain/events/connection_events.h"
#include "core/events/event_bus.h"
#include "core/exceptions/api_exception.h"
#include "core/exceptions/not_sent.h"
#include "core/logging/debug_print_tee.h"
#include "core/logging/log_text.h"
#include "core/utils/json_reader.h"
#include "core/utils/with_timeout.h"
#include "data/datasources/websocket/frame_redactor.h"
#include "data/datasources/websocket/seq_tracker.h"

#include <QDebug>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QThreadPool>
#include <QUrlQuery>
#include <QUuid>
#include <QWebSocket>

#if QT_CONFIG(ssl)
#include <QSslConfiguration>
#endif

#include <algorithm>
#include <stdexcept>

namespace vintorra {

namespace {

void wsLog(const QString &line) { qDebug().noquote() << line; }

QString compactJson(const QJsonObject &object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// The id is the key of m_pending and comes back in the reply, so two requests in flight must never
// share one.
QString newRequestId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// "space.list.response" → "space.list"; none for a type without a reply suffix.
std::optional<QString> baseTypeOf(const QString &type) {
    for (const auto suffix : {QLatin1StringView(".response"), QLatin1StringView(".success"), QLatin1StringView(".error")})
        if (type.endsWith(suffix)) return type.chopped(suffix.size());
    return std::nullopt;
}

// Succeeds only if the socket took the whole text and is still connected afterwards. The count is
// compared in UTF-8 bytes because that is what sendTextMessage returns: "Нет" is 3 QString
// characters but 6 bytes. The error is written only on failure.
bool sendText(QWebSocket &socket, const QString &text, QString *error) {
    const qint64 expected = text.toUtf8().size();
    const qint64 written = socket.sendTextMessage(text);
    if (written == expected && socket.state() == QAbstractSocket::ConnectedState) return true;
    *error = socket.errorString().isEmpty() ? QStringLiteral("socket is not connected") : socket.errorString();
    return false;
}

const QString kNoConnection = QStringLiteral("Нет соединения с сервером");

// Qt reports an upgrade answered with another status than 101 only in its error text
// ("… http status code: 401 (Unauthorized)").
bool namesUnauthorizedStatus(const QString &error) {
    // The trailing \b keeps a longer number such as 4010 from matching, and the colon is optional.
    // The expression is compiled once, on first use.
    static const QRegularExpression status(QStringLiteral("status code:?\\s*401\\b"), QRegularExpression::CaseInsensitiveOption);
    return status.match(error).hasMatch();
}

// A failure of the socket itself (refused, reset, handshake not finished in time, …).
class SocketFailure : public std::runtime_error {
public:
    // The QString is kept beside the std::string of the base class, so the log and the caller get
    // the text without a conversion back.
    explicit SocketFailure(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString &text() const { return m_text; }

private:
    QString m_text;
};

// What went wrong while opening a connection, and what the caller gets to see of it.
struct ConnectFailure {
    // True only for a SocketFailure; it selects the log wording and allows the text to be searched
    // for a 401.
    bool socket = false;
    QString text;
    // Keeps the exception with its own type, so forCaller can hand it on unchanged.
    std::exception_ptr original;

    // Only inside a catch block.
    static ConnectFailure current() {
        ConnectFailure f{false, {}, std::current_exception()};
        try {
            // Rethrows the exception being handled just to sort it by type. SocketFailure has to
            // be caught before std::exception, its base, or the socket flag would never be set.
            throw;
        } catch (const SocketFailure &e) {
            f.socket = true;
            f.text = e.text();
        } catch (const std::exception &e) {
            f.text = errorText(e);
        } catch (...) {
            f.text = QStringLiteral("unknown error");
        }
        return f;
    }

    // A socket failure, or one whose text names the network, becomes a NetworkException; anything
    // else passes on unchanged.
    std::exception_ptr forCaller() const {
        if (socket) return std::make_exception_ptr(NetworkException::fromError(text));
        // The search ignores case: "Host not found" contains "host" and becomes a
        // NetworkException, while "URL or token is not set" has none of the four words and passes
        // on as it was.
        const QString lower = text.toLower();
        for (const auto marker : {QLatin1StringView("socket"), QLatin1StringView("connection"),
                                  QLatin1StringView("network"), QLatin1StringView("host")})
            if (lower.contains(marker)) return std::make_exception_ptr(NetworkException::fromError(text));
        return original;
    }
};

} // namespace

// One open connection. Signal handlers remember its id rather than its address, so a signal that
// arrives after closing cannot reach a destroyed Channel.
struct WebSocketClientImpl::Channel {
    quint64 id = 0;
    Kind kind = Kind::session;
    // The client is the QObject parent of the socket; this pointer turns null when the socket is
    // deleted, so it is checked before use.
    QPointer<QWebSocket> socket;
    DeferredTimer ping;  // protocol-level ping of the auth connection
};

// A request sent but not yet answered. Whoever removes it from m_pending completes the reply,
// which is how one request gets one outcome.
struct WebSocketClientImpl::PendingRequest {
    QString type;
    // Grows with each send. QHash keeps no insertion order, so the oldest request is found by this
    // number.
    quint64 order = 0;
    // Lets the loss of one connection fail its own requests and leave those of the other waiting.
    quint64 channelId = 0;
    Completer<QJsonObject> reply;
    DeferredTimer timer;
};

// A handshake under way, listed in m_opening so that abortOpening can end the wait from outside
// openChannel.
struct WebSocketClientImpl::Opening {
    QPointer<QWebSocket> socket;
    Completer<std::optional<QString>> outcome;  // none: open; else the failure
};

// The URL is read from m_config, not from the parameter, which has been moved from by then. This
// relies on m_config being declared before m_url.
WebSocketClientImpl::WebSocketClientImpl(ApiConfig config, EventBus &bus, SeqTracker &seqTracker, Clock &clock,
                                         QObject *parent)
    : WebSocketClient(parent), m_config(std::move(config)), m_bus(bus), m_seq(seqTracker), m_clock(clock),
      m_url(m_config.wsUrl) {}

WebSocketClientImpl::~WebSocketClientImpl() {
    for (auto *channel : {m_session.get(), m_auth.get()}) {
        if (channel && channel->socket) {
            // Disconnected before abort(), whose signals would otherwise run onSocketEnd on a
            // client that is being destroyed.
            QObject::disconnect(channel->socket, nullptr, this, nullptr);
            channel->socket->abort();
        }
    }
    for (auto &opening : m_opening)
        if (opening.socket) opening.socket->abort();
    // A request still waiting for its reply is answered now: dropped unanswered, the coroutine that
    // awaits it would stay suspended for good, keeping its frame and everything its callers hold.
    // Nothing can be sent any more by then, so a caller that reacts by sending fails at once.
    m_autoReconnect = false;
    // This frees the Channel objects only; the sockets are children of the client and go with the
    // QObject base.
    m_session.reset();
    m_auth.reset();
    m_state = State::disconnected;
    failPending(QStringLiteral("WebSocket client closed"), std::nullopt);
}

// Both parts are needed: onSocketEnd empties m_session while the state still reads connected, and
// during a connect the state changes only after the session is stored.
bool WebSocketClientImpl::isConnected() const { return m_state == State::connected && m_session; }

// Per-frame lines cost a copy, a mask and an encode: only worth it when a sink keeps them.
bool WebSocketClientImpl::frameLinesKept() const { return isDebugLineKept(m_config.logger.get()); }

// The signal goes out only on a real change and after the new state is stored, because
// waitForSession reads the state inside its handler.
void WebSocketClientImpl::setState(State state) {
    if (m_state == state) return;
    m_state = state;
    Q_EMIT sessionStateChanged();
}

// Null means the connection was closed already, and callers then ignore the signal. Ids are not
// reused, so an old socket cannot be taken for its successor.
WebSocketClientImpl::Channel *WebSocketClientImpl::channelById(quint64 id) const {
    if (m_session && m_session->id == id) return m_session.get();
    if (m_auth && m_auth->id == id) return m_auth.get();
    return nullptr;
}

// --- connecting --------------------------------------------------------------------------------

QCoro::Task<> WebSocketClientImpl::connect(QString url, QString token) {
    // While a connection is up or being opened the call does nothing, and the new URL and token
    // are dropped with it.
    if (m_state != State::disconnected) co_return;
    m_url = std::move(url);
    m_token = std::move(token);
    m_autoReconnect = true;
    co_await doConnect(true, true);
}

// Connects again with the stored URL and token and reports failure as false instead of throwing.
// It also returns false while another attempt is in progress, since that outcome is not known yet.
QCoro::Task<bool> WebSocketClientImpl::tryConnect() {
    if (!m_token || m_state == State::connecting) co_return false;
    if (isConnected()) co_return true;
    QPointer<WebSocketClientImpl> self(this);
    try {
        // With both flags off, no connected event is published and an ordinary failure returns
        // normally, so success has to be read from isConnected() afterwards.
        co_await doConnect(false, false);
    } catch (...) {
        co_return false;
    }
    co_return self && isConnected();
}

// Builds the address anew for each attempt, so it carries the current token and the last sequence
// number seen.
QUrl WebSocketClientImpl::sessionUrl() const {
    QUrl url(m_url);
    QUrlQuery query(url);
    const auto set = [&query](const QString &key, const QString &value) {
        // Replaces a key that m_url may already contain instead of adding a second one; other
        // query items stay.
        query.removeAllQueryItems(key);
        // QUrlQuery leaves a plus sign as it is, and many servers read that as a space. Encoding
        // the value first turns "a+b" into "a%2Bb".
        query.addQueryItem(key, QString::fromLatin1(QUrl::toPercentEncoding(value)));
    };
    set(QStringLiteral("token"), m_token.value_or(QString()));
    set(QStringLiteral("last_user_seq"), QString::number(m_seq.lastUserSeq()));
    set(QStringLiteral("client_heartbeat"), QStringLiteral("v2"));
    url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return url;
}

// Has three outcomes: an answer from the callback, nothing with *failure set when it threw, and
// nothing with *failure unset on a time-out. No member is used after the wait, so it may resume
// after the client is gone; failure points into the suspended doConnect.
QCoro::Task<std::optional<QString>> WebSocketClientImpl::awaitTokenRefresh(std::optional<QString> *failure) {
    try {
        const auto answer = co_await withTimeout(m_clock, 15s, m_tokenRefresh());
        if (answer) co_return *answer;
        wsLog(QStringLiteral("WebSocket: Token refresh timed out after 15s"));
    } catch (const std::exception &e) {
        *failure = errorText(e);
    } catch (...) {
        *failure = QStringLiteral("unknown error");
    }
    co_return std::nullopt;
}

// Takes the session from disconnected to connected: refreshes the token if a callback is set,
// opens the socket, then installs it. A call made while connected or connecting returns quietly.
// With throwOnError, a missing token or a failed opening throws, whereas a refresh without a token
// only returns the state to disconnected.
QCoro::Task<> WebSocketClientImpl::doConnect(bool emitEvent, bool throwOnError) {
    if (m_state == State::connected) {
        wsLog(QStringLiteral("WebSocket: Already connected, skipping _doConnect"));
        co_return;
    }
    if (m_state == State::connecting) {
        wsLog(QStringLiteral("WebSocket: Connection already in progress, skipping _doConnect"));
        co_return;
    }
    if (!m_token) {
        if (throwOnError) throw std::logic_error("WebSocket URL or token is not set");
        co_return;
    }

    QPointer<WebSocketClientImpl> self(this);
    // Marks this attempt. If it is number 4 and a close raises the counter to 5 during a wait, the
    // comparison after that wait fails and the attempt leaves the state alone.
    const quint64 generation = ++m_connectGeneration;
    m_lastConnectUnauthorized = false;
    // Set before the first wait, so that a second connect backs off and send() waits for this one
    // instead of failing.
    setState(State::connecting);

    if (m_tokenRefresh) {
        std::optional<QString> failure;
        const std::optional<QString> token = co_await awaitTokenRefresh(&failure);
        if (!self) co_return;
        if (generation != m_connectGeneration) {
            // A close or disconnect came while we waited; it has already set the state.
            if (!m_autoReconnect)
                wsLog(QStringLiteral("WebSocket: disconnect() called during token refresh, aborting reconnect"));
            co_return;
        }
        if (failure) {
            wsLog(QStringLiteral("WebSocket: Token refresh before reconnect failed: %1").arg(*failure));
            setState(State::disconnected);
            co_return;
        }
        if (!token) {
            wsLog(QStringLiteral("WebSocket: Token refresh returned null, aborting reconnect"));
            setState(State::disconnected);
            co_return;
        }
        // Stored before sessionUrl() runs, so the address carries the new token.
        m_token = token;
    }

    const QUrl url = sessionUrl();
    wsLog(QStringLiteral("WebSocket: Connecting to %1").arg(FrameRedactor::redactUrl(url)));
    std::optional<ConnectFailure> failure;
    try {
        std::unique_ptr<Channel> channel = co_await openChannel(url, Kind::session);
        if (!self) co_return;
        if (generation != m_connectGeneration) {
            // The handshake finished although a close overtook it. The socket was never listened
            // to, so it is closed without any loss being reported.
            closeChannel(channel);
            co_return;
        }
        const QDateTime now = m_clock.now();
        // Starts the liveness time at the connect itself, so no age from an earlier connection is
        // seen before the first frame.
        m_lastMessageAt = now;
        startHeartbeat();
        std::optional<Millis> offline;
        // The length of the gap: lost at 12:00:00 and back at 12:00:04.5 gives 4500 ms. Without a
        // recorded loss, as on a first connect, it stays empty.
        if (m_disconnectedAt) offline = Millis(m_disconnectedAt->msecsTo(now));
        m_disconnectedAt.reset();
        // The session must be stored and listened to before setState, whose signal wakes waiting
        // senders that use m_session.
        m_session = std::move(channel);
        listen(*m_session);
        setState(State::connected);
        m_seq.onReconnect();
        if (emitEvent) m_bus.emit(WebSocketConnectedEvent(false, offline));
        wsLog(QStringLiteral("WebSocket: Connected successfully"));
        co_return;
    } catch (...) {
        failure = ConnectFailure::current();
    }
    if (!self) co_return;
    wsLog((failure->socket ? QStringLiteral("WebSocket: Connection socket error: %1")
                           : QStringLiteral("WebSocket: Connection error: %1"))
              .arg(failure->text));
    // A connect that a close overtook has nothing left to report.
    if (generation != m_connectGeneration) co_return;
    // Only text from the socket counts here. The flag was cleared at the start of the attempt, so
    // it describes the latest one that was not overtaken.
    m_lastConnectUnauthorized = failure->socket && namesUnauthorizedStatus(failure->text);
    stopHeartbeat();
    setState(State::disconnected);
    if (throwOnError) std::rethrow_exception(failure->forCaller());
}

// Opens a socket and suspends until it connects, fails, closes, runs out of time or is aborted.
// Success yields a Channel that is neither stored nor listened to yet, which is the caller's job;
// every other outcome throws SocketFailure.
QCoro::Task<std::unique_ptr<WebSocketClientImpl::Channel>> WebSocketClientImpl::openChannel(QUrl url, Kind kind) {
    QPointer<WebSocketClientImpl> self(this);
    // Parented to the client, so nothing outlives it whatever happens below.
    QPointer<QWebSocket> socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    // Without a limit Qt accepts messages of up to 2 GiB and holds each whole (several copies of it
    // while it is decoded); past the limit it closes the connection with 1009 instead.
    const auto sizeLimit = static_cast<quint64>(m_config.maxIncomingMessageBytes);
    socket->setMaxAllowedIncomingFrameSize(sizeLimit);
    socket->setMaxAllowedIncomingMessageSize(sizeLimit);
    Opening opening{socket, {}};
    m_opening.append(opening);
    Completer<std::optional<QString>> outcome = opening.outcome;

    // The socket is the context object of these three handlers, so they vanish with it and can
    // later be removed without touching handlers that belong to the client.
    QObject::connect(socket, &QWebSocket::connected, socket, [outcome]() mutable { outcome.complete(std::nullopt); });
    QObject::connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), socket,
                     [outcome, s = socket.data()]() mutable { outcome.complete(s->errorString()); });
    QObject::connect(socket, &QWebSocket::disconnected, socket, [outcome]() mutable {
        outcome.complete(QStringLiteral("Connection closed during the handshake"));
    });
    const DeferredTimer limit =
        m_clock.startTimer(m_config.connectTimeout, false, nullptr, [outcome, t = m_config.connectTimeout]() mutable {
            outcome.complete(QStringLiteral("Connection timed out after %1s").arg(wholeSeconds(t)));
        });
    // Opened only after the handlers and the time limit are in place, so no outcome can be missed.
    socket->open(url);

    const std::optional<QString> failure = co_await outcome.wait();
    if (!self) throw SocketFailure(QStringLiteral("client gone"));
    // Drops this attempt's entry and any whose socket is gone. After abortOpening the list is
    // already empty and this does nothing.
    m_opening.erase(std::remove_if(m_opening.begin(), m_opening.end(),
                                   [&](const Opening &o) { return o.socket == socket || !o.socket; }),
                    m_opening.end());
    if (!socket) throw SocketFailure(failure.value_or(QStringLiteral("Connection aborted")));
    // Removes the handshake handlers, so the abort below or a later loss no longer reports to an
    // outcome that is settled.
    QObject::disconnect(socket, nullptr, socket, nullptr);
    if (failure) {
        socket->abort();
        // Deleted later rather than now, because this code may have been resumed from within one
        // of the socket's own signals.
        socket->deleteLater();
        throw SocketFailure(*failure);
    }
    auto channel = std::make_unique<Channel>();
    channel->id = m_nextChannelId++;
    channel->kind = kind;
    channel->socket = socket;
    co_return channel;
}

void WebSocketClientImpl::abortOpening() {
    // The list is emptied before anything is aborted: a coroutine resumed by the abort edits
    // m_opening, which must not happen under this loop.
    const auto openings = std::exchange(m_opening, {});
    for (auto opening : openings) {
        if (opening.socket) opening.socket->abort();
        // Completed explicitly as well, so the waiting coroutine ends even if the socket is gone
        // or gives no signal.
        opening.outcome.complete(QStringLiteral("Connection aborted"));
    }
}

// Opens the auth connection unless requests already have a way out, since send() would use the
// session when it is up. Callers that arrive during the handshake wait for the same result instead
// of opening a second socket.
QCoro::Task<> WebSocketClientImpl::connectForAuth(QString url) {
    if (isConnected() || m_auth) {
        wsLog(QStringLiteral("WebSocket: Already connected"));
        co_return;
    }
    if (m_authOpening) {
        // Another caller is opening it already; share its outcome.
        const Completer<bool> inProgress = *m_authOpening;
        co_await inProgress.wait();
        co_return;
    }
    QPointer<WebSocketClientImpl> self(this);
    Completer<bool> opened;
    // Set before the first suspension, so that the next caller finds it.
    m_authOpening = opened;
    const QUrl endpoint(url);
    wsLog(QStringLiteral("WebSocket: Connecting for auth to %1").arg(FrameRedactor::redactUrl(endpoint)));
    std::optional<ConnectFailure> failure;
    try {
        std::unique_ptr<Channel> channel = co_await openChannel(endpoint, Kind::auth);
        if (!self) co_return;
        // The timer lives in the Channel and ends with it. The handler holds a guarded pointer, so
        // a deleted socket is simply skipped.
        channel->ping = m_clock.startTimer(m_config.heartbeatInterval, true, this, [socket = channel->socket] {
            if (socket) socket->ping();
        });
        m_auth = std::move(channel);
        listen(*m_auth);
        wsLog(QStringLiteral("WebSocket: Connected for auth successfully"));
        // Reset before completing, so a resumed waiter sees a finished state: m_auth set and no
        // opening in progress.
        m_authOpening.reset();
        opened.complete(true);
        co_return;
    } catch (...) {
        failure = ConnectFailure::current();
    }
    if (!self) co_return;
    m_authOpening.reset();
    wsLog((failure->socket ? QStringLiteral("WebSocket: Auth connection socket error: %1")
                           : QStringLiteral("WebSocket: Auth connection error: %1"))
              .arg(failure->text));
    // The waiters and this caller receive the same exception.
    const std::exception_ptr error = failure->forCaller();
    opened.fail(error);
    std::rethrow_exception(error);
}

// --- listening -----------------------------------------------------------------------------------

void WebSocketClientImpl::listen(Channel &channel) {
    QWebSocket *socket = channel.socket;
    // Captured by value in all handlers below. Once the channel is closed, channelById finds
    // nothing and the signal is ignored.
    const quint64 id = channel.id;
    QObject::connect(socket, &QWebSocket::textMessageReceived, this, [this, id](const QString &text) {
        if (const Channel *c = channelById(id)) handleText(c->kind == Kind::session, text);
    });
    QObject::connect(socket, &QWebSocket::binaryMessageReceived, this, [this, id](const QByteArray &bytes) {
        const Channel *c = channelById(id);
        if (!c) return;
        // An ignored binary frame still shows that the session is alive.
        if (c->kind == Kind::session) m_lastMessageAt = m_clock.now();
        wsLog(QStringLiteral("WebSocket: Ignoring binary frame (%1 bytes)").arg(bytes.size()));
    });
    QObject::connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                     [this, id, socket] { onSocketEnd(id, socket->errorString()); });
    QObject::connect(socket, &QWebSocket::disconnected, this, [this, id] { onSocketEnd(id, std::nullopt); });
}

void WebSocketClientImpl::handleSessionText(const QString &text) { handleText(true, text); }

// Tries the frame as one JSON object first, then line by line. Two objects on two lines fail as a
// whole and are handled one after the other, while a single object spread over several lines
// passes at the first attempt.
void WebSocketClientImpl::handleText(bool fromSession, const QString &text) {
    // Set before parsing, so even an unreadable frame counts as a sign of life.
    if (fromSession) m_lastMessageAt = m_clock.now();
    const QByteArray bytes = text.toUtf8();
    if (auto object = json::parseObject(bytes)) {
        processObject(*object, fromSession, bytes);
        return;
    }
    const QList<QByteArray> lines = bytes.split('\n');
    if (lines.size() <= 1) {
        wsLog(QStringLiteral("WebSocket: Error parsing message (invalid JSON)"));
        return;
    }
    for (const QByteArray &line : lines) {
        // Trimming removes the \r of a \r\n ending, and the empty piece after a final newline is
        // skipped.
        const QByteArray trimmed = line.trimmed();
        if (trimmed.isEmpty()) continue;
        QString error;
        auto object = json::parseObject(trimmed, &error);
        if (!object) {
            wsLog(QStringLiteral("WebSocket: Error parsing message line: %1").arg(error));
            // A bad line costs only itself; the lines after it are still handled.
            continue;
        }
        processObject(*object, fromSession, trimmed);
    }
}

// Sorts one object: sequence tracking first, then a match by request id, then stream or fallback.
// The wire bytes must be those the object was parsed from and serve only the log line.
void WebSocketClientImpl::processObject(const QJsonObject &object, bool fromSession, QByteArrayView wire) {
    if (frameLinesKept()) {
        // A frame with nothing to mask is logged as it came (one line); anything else is re-encoded
        // from its masked copy. Either is cut to a bounded excerpt.
        const bool asReceived = !wire.contains('\n') && !FrameRedactor::needsRedaction(object);
        wsLog(QStringLiteral("WebSocket: Received <- %1")
                  .arg(asReceived ? cutUtf8ForLog(wire, logbounds::kMaxExcerptChars) : FrameRedactor::excerptForLog(object)));
    }

    // The sequence numbers belong to the session; the auth connection has none of its own.
    if (fromSession && m_seq.onMessage(object)) m_bus.emit(SeqGapDetectedEvent());

    const QString type = object.value(QLatin1StringView("type")).toString();
    if (type == QLatin1String("sync.status")) {
        const QJsonValue needed = object.value(QLatin1StringView("payload")).toObject().value(QLatin1StringView("needed"));
        // Only an explicit false counts. A missing field would also read as false through
        // toBool(), hence the isBool() test. The frame then continues to the matching below.
        if (needed.isBool() && !needed.toBool()) m_bus.emit(SyncNotNeededEvent());
    }
    // Heartbeats stop here, but only after the sequence tracker has seen them.
    if (type == QLatin1String("heartbeat")) return;

    const QJsonValue idValue = object.value(QLatin1StringView("request_id"));
    const bool hasId = !idValue.isUndefined() && !idValue.isNull();
    // A known id is enough, whatever the type says. Our ids are strings, so a numeric one can
    // never match.
    if (idValue.isString() && m_pending.contains(idValue.toString())) {
        answer(idValue.toString(), object);
        return;
    }

    const std::optional<QString> base = baseTypeOf(type);
    if (hasId && base) {
        const QString id = idValue.toVariant().toString();
        wsLog(QStringLiteral("WebSocket: Late response with unknown request_id \"%1\" (type=\"%2\"). Dropping.").arg(id, type));
        return;
    }
    // An object with an id but no reply suffix, or with no reply suffix at all, is not an answer
    // and goes to the stream. What remains is a reply without an id, such as
    // "space.list.response", matched by type below.
    if (hasId || !base) {
        Q_EMIT messageStream(object);
        return;
    }

    std::vector<std::pair<quint64, QString>> candidates;
    for (auto it = m_pending.cbegin(); it != m_pending.cend(); ++it)
        if (it.value()->type == *base) candidates.emplace_back(it.value()->order, it.key());
    if (candidates.empty()) {
        wsLog(QStringLiteral("WebSocket: Unmatched response without request_id (type=\"%1\"). Dropping as late/orphan response.")
                  .arg(type));
        return;
    }
    // Pairs sort by their first part, the order number: with 7 and 3 waiting, 3 comes first and
    // gets the reply.
    std::sort(candidates.begin(), candidates.end());
    const QString oldest = candidates.front().second;
    if (candidates.size() > 1) {
        wsLog(QStringLiteral("WebSocket: Ambiguous fallback for response type \"%1\". Pending request count for type "
                             "\"%2\": %3. Resolving oldest pending request \"%4\" (FIFO).")
                  .arg(type, *base)
                  .arg(candidates.size())
                  .arg(oldest));
    }
    answer(oldest, object);
}

void WebSocketClientImpl::answer(const QString &requestId, const QJsonObject &reply) {
    // Taken out before completing, so neither the timer nor a second reply can find it, and a
    // resumed caller may change the table freely.
    const auto pending = m_pending.take(requestId);
    if (pending) pending->reply.complete(reply);
}

// --- requests ------------------------------------------------------------------------------------

QCoro::Task<bool> WebSocketClientImpl::waitForSession(Millis limit) {
    // Waits for the session to come up. A disconnected state alone does not end the wait while
    // m_autoReconnect is on, since another attempt may follow.
    if (isConnected()) co_return true;
    Completer<bool> done;
    const auto connection = QObject::connect(this, &WebSocketClientImpl::sessionStateChanged, this, [this, done]() mutable {
        if (isConnected()) done.complete(true);
        // Closed on purpose: nothing will connect again, so waiting out the limit would only delay the failure.
        else if (m_state == State::disconnected && !m_autoReconnect) done.complete(false);
    });
    const DeferredTimer deadline = m_clock.startTimer(limit, false, nullptr, [done]() mutable { done.complete(false); });
    const bool up = co_await done.wait();
    // Uses only locals after the wait, so it is harmless if the client no longer exists; the
    // caller makes that check.
    QObject::disconnect(connection);
    co_return up;
}

// Sends one request and returns its reply. It throws a not-sent exception if the frame could not
// go out, a TimeoutException if no reply came in time, and a NetworkException if the connection
// was lost or closed meanwhile.
QCoro::Task<QJsonObject> WebSocketClientImpl::send(QString type, std::optional<QJsonObject> payload, Millis timeout) {
    QPointer<WebSocketClientImpl> self(this);
    Channel *channel = isConnected() ? m_session.get() : m_auth.get();
    if (!channel) {
        if (m_state != State::connecting) throw notSentException(kNoConnection);
        wsLog(QStringLiteral("WebSocket: send() — connecting in progress, waiting..."));
        // The wait is 2 s longer than the handshake limit, so with a limit of 10 s a sender waits
        // 12 s and a handshake time-out can show up first.
        const bool up = co_await waitForSession(m_config.connectTimeout + 2s);
        if (!self) throw notSentException(kNoConnection);
        if (!up || !m_session)
            throw notSentException(QStringLiteral("Восстанавливаем соединение. Попробуйте через несколько секунд."));
        channel = m_session.get();
    }

    const QString requestId = newRequestId();
    QJsonObject frame{{"type", type}, {"request_id", requestId}};
    if (payload) frame.insert(QStringLiteral("payload"), *payload);
    auto pending = std::make_shared<PendingRequest>();
    pending->type = type;
    pending->order = m_nextPendingOrder++;
    pending->channelId = channel->id;
    // Registered before the write, so a reply always finds its entry.
    m_pending.insert(requestId, pending);

    const QString text = compactJson(frame);
    if (frameLinesKept()) wsLog(QStringLiteral("WebSocket: Sending -> %1").arg(FrameRedactor::excerptForLog(frame)));
    QString writeError;
    if (!channel->socket || !sendText(*channel->socket, text, &writeError)) {
        if (!channel->socket) writeError = QStringLiteral("socket is gone");
        // Removed before onSocketEnd, which fails the requests still in the table; this caller
        // gets the not-sent exception instead.
        m_pending.remove(requestId);
        if (channel->kind == Kind::session && m_autoReconnect && m_token) {
            wsLog(QStringLiteral("WebSocket: Send failed, connection lost. Scheduling reconnect..."));
            // Handles the failed write as a loss, which informs the connection-lost callback. The
            // Channel is destroyed in this call, so the pointer must not be used after it.
            onSocketEnd(channel->id, std::nullopt);
        }
        throw notSentException(QStringLiteral("Не удалось отправить сообщение: %1").arg(writeError), writeError);
    }

    // The timer is stored in the entry it expires and captures only the id, not the entry, so the
    // two do not keep each other alive.
    pending->timer = m_clock.startTimer(timeout, false, this, [this, requestId, type, timeout] {
        const auto expired = m_pending.take(requestId);
        if (expired) expired->reply.failWith(TimeoutException::request(type, timeout));
    });
    const Completer<QJsonObject> reply = pending->reply;
    // Leaves the entry to the table alone. Held here, it would stay alive, timer included, until
    // this coroutine finished.
    pending.reset();
    co_return co_await reply.wait();
}

// Fails the requests of one channel, or all of them when no channel is given, in the order they
// were sent.
void WebSocketClientImpl::failPending(const QString &reason, std::optional<quint64> channelId) {
    std::vector<std::shared_ptr<PendingRequest>> failing;
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (!channelId || it.value()->channelId == *channelId) {
            // Collected first and failed after the loop, because a resumed caller may send again
            // and change m_pending during the iteration.
            failing.push_back(it.value());
            it = m_pending.erase(it);
        } else {
            ++it;
        }
    }
    if (failing.empty()) return;
    wsLog(QStringLiteral("WebSocket: Failing %1 pending requests: %2").arg(failing.size()).arg(reason));
    std::sort(failing.begin(), failing.end(), [](const auto &a, const auto &b) { return a->order < b->order; });
    for (const auto &request : failing) request->reply.failWith(NetworkException(reason));
}

// --- losing and closing --------------------------------------------------------------------------

void WebSocketClientImpl::onSocketEnd(quint64 channelId, std::optional<QString> error) {
    Channel *channel = channelById(channelId);
    if (!channel) return;  // already closed on purpose, or reported once already
    const bool session = channel->kind == Kind::session;
    // The close code has to be read now, before closeChannel gives up the socket.
    if (channel->socket && channel->socket->closeCode() == QWebSocketProtocol::CloseCodeTooMuchData) {
        qWarning().noquote() << QStringLiteral("WebSocket: Closed the %1 connection: an incoming message was over the "
                                               "%2-byte limit (1009)")
                                    .arg(session ? QStringLiteral("session") : QStringLiteral("auth"))
                                    .arg(m_config.maxIncomingMessageBytes);
    }
    wsLog(error ? QStringLiteral("WebSocket: Error: %1").arg(*error) : QStringLiteral("WebSocket: Connection closed"));
    if (session) {
        stopHeartbeat();
        // Only a session that was up is reported as lost, so the event and the callback come once
        // per connection.
        const bool wasConnected = m_state == State::connected;
        closeChannel(m_session);
        if (wasConnected) {
            m_disconnectedAt = m_clock.now();
            setState(State::disconnected);
            m_bus.emit(WebSocketDisconnectedEvent());
            if (m_onConnectionLost) m_onConnectionLost();
        }
    } else {
        closeChannel(m_auth);
    }
    // Limited to the lost channel: the callback above may already have started a new connection
    // whose requests must survive.
    failPending(error ? QStringLiteral("Connection error") : QStringLiteral("Connection lost"), channelId);
    if (error) Q_EMIT messageStreamError(*error);
}

// Empties the caller's slot before touching the socket, so the connection already counts as gone
// when signals arrive. The Channel and its ping timer end with this function; the socket lives on
// until its closing is done.
void WebSocketClientImpl::closeChannel(std::unique_ptr<Channel> &channel) {
    if (!channel) return;
    const std::unique_ptr<Channel> closing = std::move(channel);
    if (QWebSocket *socket = closing->socket) {
        // Stop listening first, so our own close never reads as a loss.
        QObject::disconnect(socket, nullptr, this, nullptr);
        QObject::connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
        // An unconnected socket will not send the disconnected signal that triggers deletion, so
        // it is deleted directly.
        if (socket->state() == QAbstractSocket::UnconnectedState) socket->deleteLater();
        else socket->close();
    }
}

void WebSocketClientImpl::closeConnection() {
    wsLog(QStringLiteral("WebSocket: closeConnection() — closing socket without disabling autoReconnect"));
    // Raised before the abort, so a connect resumed by it already sees that it was overtaken.
    ++m_connectGeneration;
    abortOpening();
    // Taken before closeChannel destroys the Channel. The id also keeps requests on the auth
    // connection waiting.
    const std::optional<quint64> sessionId = m_session ? std::optional(m_session->id) : std::nullopt;
    closeChannel(m_session);
    stopHeartbeat();
    setState(State::disconnected);
    m_lastMessageAt.reset();
    if (sessionId) failPending(QStringLiteral("Connection closed for reconnect"), sessionId);
}

void WebSocketClientImpl::disconnect() {
    wsLog(QStringLiteral("WebSocket: Disconnecting..."));
    // Turned off before setState, whose signal then ends waiting senders at once. Only connect()
    // turns it on again.
    m_autoReconnect = false;
    ++m_connectGeneration;
    abortOpening();
    closeChannel(m_session);
    closeChannel(m_auth);
    stopHeartbeat();
    setState(State::disconnected);
    m_lastMessageAt.reset();
    m_disconnectedAt.reset();
    failPending(QStringLiteral("WebSocket disconnected"), std::nullopt);
    wsLog(QStringLiteral("WebSocket: Disconnected"));
}

void WebSocketClientImpl::disconnectAuth() {
    wsLog(QStringLiteral("WebSocket: Disconnecting auth connection..."));
    // Never the session connection: a caller that found the session up used it and has nothing to close.
    if (m_auth) {
        const quint64 id = m_auth->id;
        closeChannel(m_auth);
        failPending(QStringLiteral("Auth connection closed"), id);
    }
    wsLog(QStringLiteral("WebSocket: Auth connection disconnected"));
}

// --- heartbeat -----------------------------------------------------------------------------------

void WebSocketClientImpl::startHeartbeat() {
    // Ends an earlier timer first, so there is never more than one heartbeat.
    stopHeartbeat();
    m_heartbeat = m_clock.startTimer(m_config.heartbeatInterval, true, this, [this] { tickHeartbeat(); });
}

void WebSocketClientImpl::stopHeartbeat() { m_heartbeat.reset(); }

// The ping gets no entry in m_pending: nothing waits for its answer, and a failed write is only
// logged.
void WebSocketClientImpl::tickHeartbeat() {
    if (m_state != State::connected || !m_session || !m_session->socket) return;
    const QString text = compactJson(QJsonObject{{"type", "heartbeat.ping"}, {"request_id", newRequestId()}});
    QString error;
    if (!sendText(*m_session->socket, text, &error))
        wsLog(QStringLiteral("WebSocket: heartbeat.ping send failed: %1").arg(error));
}

void startTlsInitialisationInBackground() {
#if QT_CONFIG(ssl)
    // The result is thrown away; the call is made for the initialisation it triggers. In a Qt
    // build without TLS the function does nothing.
    QThreadPool::globalInstance()->start([] { (void)QSslConfiguration::defaultConfiguration(); });
#endif
}

} // namespace vintorra
