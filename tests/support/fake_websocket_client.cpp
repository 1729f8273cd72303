/*
 * Requests pass through send: recorded, checked against the connection, perhaps held at a gate,
 * then answered by the handler of their type. A held request is known by its ticket, and releases,
 * time-outs and closes all let it go through open(). The cause of a failure is stored under the
 * ticket beforehand, and send reads it once resumed. Connects with a token share attempt(), which
 * settles the token before it uses a scripted outcome.
 */
#include "fake_websocket_client.h"

#include "core/exceptions/api_exception.h"
#include "core/exceptions/not_sent.h"
#include "core/utils/clock.h"

#include <qcoro/qcorosignal.h>

namespace vintorra::testing {

void FakeWebSocketClient::replyWith(const QString &type, const QJsonObject &payload) {
    m_handlers[type] = [type, payload](const Request &) {
        return QJsonObject{{"type", type + ".response"}, {"payload", payload}};
    };
}

void FakeWebSocketClient::replyError(const QString &type, const QString &error, const QJsonObject &extra) {
    QJsonObject payload = extra;
    // Inserted after the extras, so this text wins over an "error" key among them.
    payload.insert("error", error);
    m_handlers[type] = [type, payload](const Request &) {
        return QJsonObject{{"type", type + ".error"}, {"payload", payload}};
    };
}

void FakeWebSocketClient::setHandler(const QString &type, Handler handler) { m_handlers[type] = std::move(handler); }

void FakeWebSocketClient::holdReplies(const QString &type) { m_held.insert(type); }

void FakeWebSocketClient::release(const QString &type) {
    // Lifting the hold first lets later requests of this type pass at once; releaseOldest and
    // releaseNewest keep it in force.
    m_held.remove(type);
    for (const quint64 ticket : m_waiting.take(type)) open(ticket);
}

void FakeWebSocketClient::releaseOldest(const QString &type) {
    auto &waiting = m_waiting[type];
    if (!waiting.isEmpty()) open(waiting.takeFirst());
}

void FakeWebSocketClient::releaseNewest(const QString &type) {
    auto &waiting = m_waiting[type];
    if (!waiting.isEmpty()) open(waiting.takeLast());
}

bool FakeWebSocketClient::open(quint64 ticket) {
    // Taking the gate out of the map makes opening a one-time act: a second call for the ticket
    // finds null and returns false.
    HeldRequestGate *gate = m_gates.take(ticket);
    if (!gate) return false;
    Q_EMIT gate->opened();
    return true;
}

QList<FakeWebSocketClient::Request> FakeWebSocketClient::requestsOf(const QString &type) const {
    QList<Request> out;
    for (const auto &r : m_requests)
        if (r.type == type) out.append(r);
    return out;
}

QCoro::Task<> FakeWebSocketClient::connect(QString, QString token) {
    ++connectCount;
    // The token stays set, as the real client keeps it for the reconnects after a failed connect.
    m_token = token;
    if (failConnect) failConnect();
    // The result is dropped, so an attempt that fails without throwing shows only in
    // isConnected().
    co_await attempt();
}

QCoro::Task<bool> FakeWebSocketClient::tryConnect() {
    ++tryConnectCount;
    if (!m_token) co_return false;
    // Already connected counts as success and uses up no scripted outcome.
    if (m_connected) co_return true;
    const bool connected = co_await attempt();
    co_return connected;
}

QCoro::Task<bool> FakeWebSocketClient::attempt() {
    m_lastUnauthorized = false;
    if (m_refresh) {
        const std::optional<QString> fresh = co_await m_refresh();
        if (!fresh) co_return false;
        m_token = fresh;
    }
    // Checked before outcomes, so a refused token leaves the script for the next attempt.
    if (refusedTokens.contains(m_token.value_or(QString()))) {
        m_lastUnauthorized = true;
        m_connected = false;
        co_return false;
    }
    bool ok = defaultOutcome;
    // With outcomes {false, true}, the first attempt fails, the second connects and later ones
    // follow defaultOutcome.
    if (!outcomes.empty()) {
        ok = outcomes.front();
        outcomes.pop_front();
    }
    m_connected = ok;
    if (ok) {
        if (m_clock) m_lastMessageAt = m_clock->now();
        tokensUsed << m_token.value_or(QString());
    }
    co_return ok;
}

QCoro::Task<> FakeWebSocketClient::connectForAuth(QString) {
    ++connectForAuthCount;
    if (failConnect) failConnect();
    m_connected = true;
    co_return;
}

void FakeWebSocketClient::closeConnection() {
    ++closeCount;
    m_connected = false;
    m_lastMessageAt.reset();
    failHeld(QStringLiteral("Connection closed for reconnect"));
}

void FakeWebSocketClient::disconnect() {
    ++disconnectCount;
    m_connected = false;
    m_lastMessageAt.reset();
    failHeld(QStringLiteral("WebSocket disconnected"));
}

void FakeWebSocketClient::loseConnection() {
    m_connected = false;
    // The callback runs before held requests fail, and lastMessageAt keeps its value, unlike after
    // a close.
    if (m_onLost) m_onLost();
    failHeld(QStringLiteral("Connection lost"));
}

void FakeWebSocketClient::failHeld(const QString &reason) {
    if (!closingFailsHeldRequests) return;
    for (auto it = m_waiting.begin(); it != m_waiting.end(); ++it) {
        // The list is emptied before any gate opens, so the loop walks its own copy.
        for (const quint64 ticket : std::exchange(it.value(), {})) {
            m_failedOnClose.insert(ticket, reason);
            open(ticket);
        }
    }
}

QCoro::Task<QJsonObject> FakeWebSocketClient::send(QString type, std::optional<QJsonObject> payload, Millis timeout) {
    Request request{type, payload, timeout};
    // Recorded before the connection check, so requests that fail as not sent are counted too.
    m_requests.append(request);
    // Nothing is written without a connection, as the real client reports it.
    if (!m_connected) throw notSentException(QStringLiteral("Нет соединения с сервером"));
    if (m_held.contains(type)) {
        const quint64 ticket = ++m_nextTicket;
        m_waiting[type].append(ticket);
        // The gate resumes this request once, on the turn after it was opened; it goes after the
        // request resumed, or with this client when the request never resumes.
        auto *gate = new HeldRequestGate(this);
        m_gates.insert(ticket, gate);
        DeferredTimer limit;
        if (heldRequestsTimeOut && m_clock) {
            limit = m_clock->startTimer(timeout, false, this, [this, ticket, type] {
                if (!m_gates.contains(ticket)) return;  // let through already
                // Leaving the waiting list lowers heldCount and keeps a later release from picking
                // this ticket.
                m_waiting[type].removeOne(ticket);
                m_timedOut.insert(ticket);
                open(ticket);
            });
        }
        co_await qCoro(gate, &HeldRequestGate::opened);
        gate->deleteLater();  // it is still delivering the call that resumed this request
        if (m_timedOut.remove(ticket)) throw TimeoutException::request(type, timeout);
        if (m_failedOnClose.contains(ticket)) throw NetworkException(m_failedOnClose.take(ticket));
    }
    // Looked up after the wait, so a handler set while the request was held decides its answer.
    auto it = m_handlers.constFind(type);
    // Without a handler the request succeeds with an empty payload.
    if (it == m_handlers.cend()) co_return QJsonObject{{"type", type + ".response"}, {"payload", QJsonObject{}}};
    co_return (*it)(request);
}

} // namespace vintorra::testing
