/*
 * Keeps one websocket connection alive through nested retries: a series of reconnect attempts with
 * growing delays, then a longer wait before a new series, then a circuit breaker that pauses for
 * five minutes when series keep failing. Losses, health checks, network changes and manual retries
 * all lead to scheduleReconnect(), whose timer runs runReconnectAttempt(); success ends in
 * onConnected(), a used-up series in handleExhaustion(). m_phase decides which step may start.
 * m_series is raised whenever a new course begins, so coroutines check it after a wait and give up
 * when it has moved on.
 */
#include "data/services/connection_manager_impl.h"

#include "domain/events/connection_events.h"
#include "core/events/event_bus.h"
#include "core/network/backoff_delay_calculator.h"
#include "core/utils/task.h"
#include "data/datasources/websocket/websocket_client.h"
#include "domain/services/connectivity_checker.h"

#include <QDebug>
#include <QStringList>

#include <algorithm>

namespace vintorra {

namespace {

void cmLog(const QString &line) { qDebug().noquote() << line; }

// A negative limit means no limit, here as in the checks of the retry functions.
QString limitText(qint64 limit) { return limit < 0 ? QStringLiteral("∞") : QString::number(limit); }

QString kindsText(const QSet<ConnectionKind> &kinds) {
    // The set has no fixed order, so it is sorted to give the same kinds the same text.
    QList<ConnectionKind> sorted(kinds.begin(), kinds.end());
    std::sort(sorted.begin(), sorted.end());
    return toString(sorted);
}

} // namespace

ConnectionManagerImpl::ConnectionManagerImpl(ApiConfig config, WebSocketClient &client, EventBus &bus, Clock &clock,
                                             Random &random, ConnectivityChecker &checker, ConnectivityMonitor &monitor,
                                             AccessTokenSource &tokens, QObject *parent)
    : ConnectionManager(parent), m_config(std::move(config)), m_client(client), m_bus(bus), m_clock(clock),
      m_random(random), m_checker(checker), m_tokens(tokens) {
    m_client.setOnConnectionLost([this] { onConnectionLost(); });
    installTokenRefreshCallback();
    QObject::connect(&monitor, &ConnectivityMonitor::connectivityChanged, this,
                     [this](const QList<ConnectionKind> &kinds) { onConnectivityChanged(kinds); });
    // Started last, so that a first report made at once already finds its slot connected.
    monitor.start();
}

ConnectionManagerImpl::~ConnectionManagerImpl() {
    // The callbacks set on the client capture this object, and the client is held by reference and
    // may live on.
    m_client.setOnConnectionLost(nullptr);
    m_client.setTokenRefreshCallback(nullptr);
}

// With publish false the phase changes without listeners hearing it. The retry code uses this to
// step through idle, because scheduleReconnect() refuses to run while the phase is connecting or
// reconnecting.
void ConnectionManagerImpl::setPhase(ConnectionPhase phase, bool publish) {
    if (m_phase == phase) return;
    m_phase = phase;
    if (publish) Q_EMIT phaseStream(phase);
}

std::optional<ConnectionFailureInfo> ConnectionManagerImpl::failureInfo() const {
    if (m_phase != ConnectionPhase::retrying && m_phase != ConnectionPhase::circuitBreakerOpen) return std::nullopt;
    // Outside the two waiting phases there is nothing to report; inside them an undiagnosed
    // failure counts as an unavailable server.
    return ConnectionFailureInfo{m_failureReason.value_or(ConnectionFailureReason::serverUnavailable), m_nextRetryAt};
}

// --- connect, disconnect ---------------------------------------------------------------------------

QCoro::Task<> ConnectionManagerImpl::connect(QString url, QString token) {
    QPointer<ConnectionManagerImpl> self(this);
    m_url = url;
    m_token = token;
    m_reconnectAttempts = 0;
    m_renewedAfterRefusal = false;
    // Cancelling timers does not reach an attempt that is already waiting for the client; the new
    // number makes it give up when it resumes.
    ++m_series;
    cancelAllTimers();
    // disconnect() removes this callback, so a later connect() has to set it again.
    m_client.setOnConnectionLost([this] { onConnectionLost(); });
    setPhase(ConnectionPhase::connecting);

    std::exception_ptr failure;
    try {
        co_await m_client.connect(url, token);
    } catch (...) {
        // Kept until the reconnect below has been scheduled, then thrown on: the caller hears of
        // the failure although retries go on in the background.
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (!failure && m_client.isConnected()) {
        onConnected(false);
        co_return;
    }
    // When the phase is no longer connecting, something else, such as disconnect(), took over
    // during the wait, and no retry may be started for it. This first try does not count: the
    // series starts with attempt 1.
    if (isConfigured() && m_phase == ConnectionPhase::connecting) {
        setPhase(ConnectionPhase::idle, false);
        scheduleReconnect();
    }
    if (failure) std::rethrow_exception(failure);
}

QCoro::Task<> ConnectionManagerImpl::disconnect() {
    ++m_series;
    cancelAllTimers();
    // Removed before the client closes, so that a wanted close is not taken for a loss and
    // answered with a reconnect.
    m_client.setOnConnectionLost(nullptr);
    setPhase(ConnectionPhase::disconnected);
    m_url.clear();
    m_token.reset();
    resetAuthRetryState();
    m_client.disconnect();
    co_return;
}

void ConnectionManagerImpl::updateToken(QString accessToken) {
    m_token = accessToken;
    // The client holds a token of its own, so both copies are set together.
    m_client.setToken(accessToken);
}

// --- connected and lost ----------------------------------------------------------------------------

void ConnectionManagerImpl::onConnected(bool reconnected) {
    if (m_phase == ConnectionPhase::disconnected || !isConfigured()) {
        cmLog(QStringLiteral("ConnectionManager: _onConnected() after disconnect, ignoring"));
        return;
    }
    const QDateTime now = m_clock.now();
    std::optional<Millis> offline;
    // Measured from the first loss, not from the last failed attempt: lost at 12:00:00 and back at
    // 12:00:42 gives 42000 ms. It stays empty when no loss was recorded.
    if (m_lostAt) offline = Millis(m_lostAt->msecsTo(now));
    m_lostAt.reset();

    // Only the counters of the current series are cleared here. The auth retries, exhaustion times
    // and circuit state wait for the stability timer, so a connection that keeps dropping soon
    // after it opens still works its way towards the circuit breaker.
    m_reconnectAttempts = 0;
    m_renewedAfterRefusal = false;
    resetRefreshFailures();
    m_reconnectTimer.reset();
    m_authRetryTimer.reset();
    m_nextRetryAt.reset();
    m_failureReason.reset();

    setPhase(ConnectionPhase::connected);
    startHealthCheck();
    restartStabilityTimer();
    if (reconnected) m_bus.emit(WebSocketConnectedEvent(true, offline));
    cmLog(QStringLiteral("ConnectionManager: Connected (reconnected: %1)").arg(reconnected ? "true" : "false"));
}

void ConnectionManagerImpl::onConnectionLost() {
    cmLog(QStringLiteral("ConnectionManager: connection lost"));
    m_healthTimer.reset();
    // A connection shorter than the stability time does not reset the counters.
    m_stabilityTimer.reset();
    // An earlier time is kept, so failed attempts in between do not shorten the reported offline
    // time.
    if (!m_lostAt) m_lostAt = m_clock.now();
    if (isConfigured() && m_phase != ConnectionPhase::disconnected) scheduleReconnect();
}

// --- the reconnect series ----------------------------------------------------------------------------

void ConnectionManagerImpl::scheduleReconnect() {
    if (!isConfigured()) return;
    // An attempt is already running or waiting for its delay; a second one would count twice and
    // replace its timer.
    if (m_phase == ConnectionPhase::connecting || m_phase == ConnectionPhase::reconnecting) return;
    const qint64 limit = m_config.maxReconnectAttempts;
    // A limit of 0 is exhausted at once, without any attempt.
    if (limit >= 0 && m_reconnectAttempts >= limit) {
        cmLog(QStringLiteral("ConnectionManager: WS reconnect exhausted (%1 attempts)").arg(limit));
        m_bus.emit(WebSocketReconnectExhaustedEvent());
        spawn(handleExhaustion(m_series), "ConnectionManager exhaustion");
        return;
    }
    ++m_reconnectAttempts;
    setPhase(ConnectionPhase::reconnecting);
    m_bus.emit(WebSocketReconnectingEvent(m_reconnectAttempts, limit));
    const Millis delay = BackoffDelayCalculator::websocketReconnectDelay(m_reconnectAttempts, m_config, m_random);
    cmLog(QStringLiteral("ConnectionManager: WS reconnect %1/%2 in %3ms")
              .arg(m_reconnectAttempts)
              .arg(limitText(limit))
              .arg(delay.count()));
    // The number is taken when the timer is set, so an attempt from a series given up since then
    // ends at its first check.
    const quint64 series = m_series;
    m_reconnectTimer = m_clock.startTimer(delay, false, this, [this, series] {
        // Cleared first, since ensureConnected() reads a set timer as an attempt still to come.
        m_reconnectTimer.reset();
        spawn(runReconnectAttempt(series), "ConnectionManager reconnect");
    });
}

QCoro::Task<> ConnectionManagerImpl::runReconnectAttempt(quint64 series) {
    if (!isConfigured() || series != m_series) co_return;
    QPointer<ConnectionManagerImpl> self(this);
    setPhase(ConnectionPhase::connecting);
    const bool connected = co_await m_client.tryConnect();
    // During the wait the object may have gone, the connection may have been given up or another
    // series begun; in each case the result no longer belongs to anyone here.
    if (!self || !isConfigured() || series != m_series || m_phase != ConnectionPhase::connecting) co_return;
    if (connected) {
        onConnected(true);
        co_return;
    }
    if (m_client.lastConnectUnauthorized() && !m_renewedAfterRefusal) {
        // The service no longer takes this token (the session was ended elsewhere, or the service
        // forgot it): retrying it until it expires only keeps the user waiting. Renew it now.
        const bool renewed = co_await renewRefusedToken();
        if (!self || !isConfigured() || series != m_series || m_phase != ConnectionPhase::connecting) co_return;
        if (renewed) {
            // Allows one renewal until a connection succeeds, an auth retry fires, or connect() or
            // retryConnection() is called. Without it a service that refuses the renewed token too
            // would keep the loop going with its count set back to 0 each time.
            m_renewedAfterRefusal = true;
            setPhase(ConnectionPhase::idle, false);
            m_reconnectAttempts = 0;
            scheduleReconnect();
            co_return;
        }
    }
    setPhase(ConnectionPhase::idle, false);
    const qint64 limit = m_config.maxReconnectAttempts;
    // With a limit of 5, failed attempts 1 to 4 schedule the next one, and the fifth goes on to
    // the exhaustion below.
    if (limit < 0 || m_reconnectAttempts < limit) {
        scheduleReconnect();
        co_return;
    }
    cmLog(QStringLiteral("ConnectionManager: WS reconnect fully exhausted"));
    m_bus.emit(WebSocketReconnectExhaustedEvent());
    co_await handleExhaustion(series);
}

QCoro::Task<> ConnectionManagerImpl::handleExhaustion(quint64 series) {
    QPointer<ConnectionManagerImpl> self(this);
    m_stabilityTimer.reset();
    const QDateTime now = m_clock.now();
    m_exhaustionTimes.append(now);
    const QDateTime windowStart = now.addMSecs(-m_config.circuitBreakerWindow.count());
    // Only series that failed within the window count. With a threshold of 3 and a window of 10
    // minutes, failures at minutes 0, 4 and 9 open the circuit; at 0, 4 and 11 the first has
    // dropped out and two remain.
    m_exhaustionTimes.removeIf([&](const QDateTime &t) { return t < windowStart; });
    cmLog(QStringLiteral("ConnectionManager: WS exhausted. Cycle #%1/%2 in %3min. Auth retry attempts: %4")
              .arg(m_exhaustionTimes.size())
              .arg(m_config.circuitBreakerThreshold)
              .arg(std::chrono::duration_cast<std::chrono::minutes>(m_config.circuitBreakerWindow).count())
              .arg(m_authRetries));

    if (m_exhaustionTimes.size() < m_config.circuitBreakerThreshold) {
        // Diagnosing takes time, during which the user of this class may disconnect or retry,
        // hence the same checks again after it.
        const ConnectionFailureReason reason = co_await m_checker.diagnoseFailure();
        if (!self || !isConfigured() || series != m_series) co_return;
        m_failureReason = reason;
        // The retry is scheduled before the phase is told, so whoever hears the phase (the failure
        // page's countdown) already reads when the next attempt comes.
        scheduleAuthRetry();
        setPhase(ConnectionPhase::retrying);
        co_return;
    }
    // While this is set, scheduleAuthRetry() declines, so the fixed recovery probe is the timer
    // that leads out of this state.
    m_circuitOpen = true;
    m_failureReason = ConnectionFailureReason::circuitBreakerOpen;
    cmLog(QStringLiteral("ConnectionManager: CIRCUIT BREAKER OPEN. Scheduling recovery probe."));
    scheduleRecoveryProbe();
    setPhase(ConnectionPhase::circuitBreakerOpen);
}

// An auth retry is a pause followed by a whole new reconnect series, not a single attempt.
void ConnectionManagerImpl::scheduleAuthRetry() {
    if (m_circuitOpen) {
        cmLog(QStringLiteral("ConnectionManager: Circuit breaker open, not scheduling auth retry."));
        return;
    }
    const qint64 limit = m_config.maxAuthRetryAttempts;
    if (limit >= 0 && m_authRetries >= limit) {
        cmLog(QStringLiteral("ConnectionManager: Auth max retry reached (%1). Scheduling recovery probe.").arg(limit));
        // The probe leaves m_authRetries as it is, so the next exhausted series comes back here
        // unless a stable connection or a manual retry has cleared the count.
        scheduleRecoveryProbe();
        return;
    }
    ++m_authRetries;
    const Millis delay = BackoffDelayCalculator::authRetryDelay(m_authRetries, m_config);
    m_nextRetryAt = m_clock.now().addMSecs(delay.count());
    cmLog(QStringLiteral("ConnectionManager: Auth retry #%1/%2 in %3s")
              .arg(m_authRetries)
              .arg(limitText(limit))
              .arg(wholeSeconds(delay)));
    // This and the recovery probe share one timer, so setting either replaces the other.
    m_authRetryTimer = m_clock.startTimer(delay, false, this, [this] {
        m_authRetryTimer.reset();
        m_nextRetryAt.reset();
        if (!isConfigured()) return;
        // The count still stands at the limit from the exhausted series; without this,
        // scheduleReconnect() would report exhaustion again at once.
        m_reconnectAttempts = 0;
        m_renewedAfterRefusal = false;
        scheduleReconnect();
    });
}

void ConnectionManagerImpl::scheduleRecoveryProbe() {
    constexpr Millis probe = 300s;
    m_nextRetryAt = m_clock.now().addMSecs(probe.count());
    cmLog(QStringLiteral("ConnectionManager: Recovery probe in 5min."));
    m_authRetryTimer = m_clock.startTimer(probe, false, this, [this] {
        m_authRetryTimer.reset();
        cmLog(QStringLiteral("ConnectionManager: Recovery probe firing."));
        // The exhaustion times stay: a series that fails again soon reopens the circuit at once.
        m_circuitOpen = false;
        m_nextRetryAt.reset();
        m_reconnectAttempts = 0;
        scheduleReconnect();
    });
}

void ConnectionManagerImpl::resetCircuitBreaker() {
    cmLog(QStringLiteral("ConnectionManager: Circuit breaker reset."));
    m_circuitOpen = false;
    m_exhaustionTimes.clear();
    m_authRetries = 0;
    m_failureReason.reset();
}

// Forgets the whole failure history, including the pending retry, so that a later connect() starts
// without an old count or an open circuit.
void ConnectionManagerImpl::resetAuthRetryState() {
    m_authRetryTimer.reset();
    m_stabilityTimer.reset();
    m_authRetries = 0;
    m_nextRetryAt.reset();
    m_failureReason.reset();
    m_exhaustionTimes.clear();
    m_circuitOpen = false;
}

// Stops what is still to fire, but not a coroutine that is already waiting; callers raise m_series
// for that.
void ConnectionManagerImpl::cancelAllTimers() {
    m_reconnectTimer.reset();
    m_healthTimer.reset();
    m_stabilityTimer.reset();
    m_authRetryTimer.reset();
    m_tokenRefreshTimer.reset();
    m_offlineTimer.reset();
}

// The longer-lived failure counters are cleared only once a connection has lasted for the
// configured time; onConnectionLost() and forceReconnect() drop the timer before that.
void ConnectionManagerImpl::restartStabilityTimer() {
    m_stabilityTimer = m_clock.startTimer(m_config.stableConnectionResetAfter, false, this, [this] {
        m_stabilityTimer.reset();
        if (m_phase != ConnectionPhase::connected) return;
        cmLog(QStringLiteral("ConnectionManager: Connection stable for %1s. Resetting all counters.")
                  .arg(wholeSeconds(m_config.stableConnectionResetAfter)));
        m_authRetries = 0;
        m_exhaustionTimes.clear();
        m_circuitOpen = false;
    });
}

// --- liveness ------------------------------------------------------------------------------------------

qint64 ConnectionManagerImpl::staleSeconds() const {
    const auto last = m_client.lastMessageAt();
    if (!last) return -1;
    return last->secsTo(m_clock.now());
}

void ConnectionManagerImpl::startHealthCheck() {
    // A repeating check, so silence is noticed up to 17 s after the stale limit has passed.
    m_healthTimer = m_clock.startTimer(17s, true, this, [this] { checkHealth(); });
}

void ConnectionManagerImpl::checkHealth() {
    if (m_phase != ConnectionPhase::connected) {
        m_healthTimer.reset();
        return;
    }
    const auto last = m_client.lastMessageAt();
    // Without a first message there is no time to measure from, so the connection is not judged
    // yet.
    if (!last) return;
    if (last->msecsTo(m_clock.now()) > m_config.staleConnectionTimeout.count()) {
        cmLog(QStringLiteral("ConnectionManager: Health check — stale (%1s). Force reconnect.").arg(staleSeconds()));
        forceReconnect();
    }
}

void ConnectionManagerImpl::forceReconnect() {
    // An attempt under way is left to finish, since it will bring a fresh connection anyway.
    if (!isConfigured() || m_phase == ConnectionPhase::connecting) return;
    cmLog(QStringLiteral("ConnectionManager: forceReconnect()"));
    ++m_series;
    m_reconnectTimer.reset();
    m_healthTimer.reset();
    m_stabilityTimer.reset();
    m_authRetryTimer.reset();
    if (!m_lostAt) m_lostAt = m_clock.now();
    m_client.closeConnection();
    m_bus.emit(WebSocketDisconnectedEvent());
    m_reconnectAttempts = 0;
    // The phase may be reconnecting, in which scheduleReconnect() would do nothing; listeners need
    // not hear of the step through idle.
    setPhase(ConnectionPhase::idle, false);
    scheduleReconnect();
}

// True means connected and not stale at this moment. False comes back without waiting, after a
// reconnect was started where the phase allows one; waitUntilConnected() is the call that waits.
bool ConnectionManagerImpl::ensureConnected() {
    switch (m_phase) {
    case ConnectionPhase::connected: {
        const auto last = m_client.lastMessageAt();
        if (!last || last->msecsTo(m_clock.now()) <= m_config.staleConnectionTimeout.count()) return true;
        cmLog(QStringLiteral("ConnectionManager: ensureConnected() — stale (%1s). Force reconnect.").arg(staleSeconds()));
        forceReconnect();
        return false;
    }
    case ConnectionPhase::connecting:
    case ConnectionPhase::reconnecting: return false;
    // A waiting phase is cut short: the pending retry or probe is dropped for a new series with
    // fresh counters.
    case ConnectionPhase::retrying:
    case ConnectionPhase::circuitBreakerOpen: retryConnection(); return false;
    case ConnectionPhase::idle:
    case ConnectionPhase::disconnected:
        // A set timer means that the next attempt is already on its way.
        if (isConfigured() && !m_reconnectTimer) {
            cmLog(QStringLiteral("ConnectionManager: ensureConnected() — triggering reconnect"));
            scheduleReconnect();
        }
        return false;
    }
    return false;
}

void ConnectionManagerImpl::retryConnection() {
    if (!isConfigured()) return;
    cmLog(QStringLiteral("ConnectionManager: retryConnection() — manual retry"));
    // With the circuit still closed, the exhaustion times stay and go on counting towards the
    // threshold.
    if (m_circuitOpen) resetCircuitBreaker();
    ++m_series;
    cancelAllTimers();
    m_reconnectAttempts = 0;
    m_authRetries = 0;
    m_renewedAfterRefusal = false;
    resetRefreshFailures();
    m_failureReason.reset();
    m_nextRetryAt.reset();
    setPhase(ConnectionPhase::idle, false);
    scheduleReconnect();
}

QCoro::Task<bool> ConnectionManagerImpl::waitUntilConnected(Millis timeout) {
    if (m_phase == ConnectionPhase::connected) co_return true;
    // No attempt is coming in these phases, so waiting for the time-out would be pointless.
    if (m_phase == ConnectionPhase::disconnected || (m_phase == ConnectionPhase::idle && !isConfigured())) co_return false;
    Completer<bool> answer;
    const auto subscription = QObject::connect(this, &ConnectionManager::phaseStream, this, [answer](ConnectionPhase p) mutable {
        // The retrying phase does not end the wait, because another series follows it and may
        // connect before the time-out; an opened circuit does, as its probe is five minutes away.
        if (p == ConnectionPhase::connected) answer.complete(true);
        else if (p == ConnectionPhase::disconnected || p == ConnectionPhase::circuitBreakerOpen) answer.complete(false);
    });
    const DeferredTimer limit = m_clock.startTimer(timeout, false, nullptr, [answer]() mutable { answer.complete(false); });
    const bool connected = co_await answer.wait();
    // The subscription would otherwise stay on this object after the wait has ended.
    QObject::disconnect(subscription);
    co_return connected;
}

// --- connectivity ------------------------------------------------------------------------------------

void ConnectionManagerImpl::onConnectivityChanged(const QList<ConnectionKind> &kinds) {
    QSet<ConnectionKind> current;
    // A report that names only "none" leaves the set empty and counts as offline.
    for (const auto kind : kinds)
        if (kind != ConnectionKind::none) current.insert(kind);

    if (current.isEmpty()) {
        m_networkChangeTimer.reset();
        // Without an open connection there is nothing to close, and the running retries carry on.
        if (m_phase != ConnectionPhase::connected) {
            cmLog(QStringLiteral("ConnectionManager: Network lost (state=%1) — no active socket to close").arg(toString(m_phase)));
            return;
        }
        cmLog(QStringLiteral("ConnectionManager: Network lost — confirming offline in %1ms")
                  .arg(m_config.connectivityDebounce.count()));
        // A short gap should not cost the socket: an online report within the debounce time
        // cancels this timer.
        m_offlineTimer = m_clock.startTimer(m_config.connectivityDebounce, false, this, [this] { confirmOffline(); });
        return;
    }

    m_offlineTimer.reset();
    // Offline reports do not touch the remembered set, so after a gap the comparison is still with
    // the last online kinds.
    const std::optional<QSet<ConnectionKind>> previous = m_lastOnlineKinds;
    m_lastOnlineKinds = current;
    if (!previous) {
        cmLog(QStringLiteral("ConnectionManager: First online connectivity event (%1) — cold-start heuristic, skipping "
                             "forceReconnect (state=%2)")
                  .arg(kindsText(current), toString(m_phase)));
        return;
    }
    // True when every earlier kind is still there, so the path in use has not gone: from A to A
    // and B, or A again, nothing happens. From A to B, or from A and B to B, the socket may hang
    // on a lost path and is replaced.
    if (m_phase == ConnectionPhase::connected && !previous->isEmpty() && current.contains(*previous)) {
        cmLog(QStringLiteral("ConnectionManager: Connectivity list expanded (prev=%1, new=%2) — skipping forceReconnect")
                  .arg(kindsText(*previous), kindsText(current)));
        return;
    }
    const QString reported = toString(kinds);
    // A new report that gets this far replaces the timer, so a burst of changes ends in one
    // reconnect after the last of them.
    m_networkChangeTimer = m_clock.startTimer(m_config.connectivityDebounce, false, this, [this, reported] {
        m_networkChangeTimer.reset();
        if (!isConfigured() || m_phase == ConnectionPhase::connecting) return;
        cmLog(QStringLiteral("ConnectionManager: Network changed (%1) — forceReconnect").arg(reported));
        forceReconnect();
    });
}

void ConnectionManagerImpl::confirmOffline() {
    m_offlineTimer.reset();
    // The phase may have changed during the debounce, in which case the socket this was meant for
    // is no longer the one in use.
    if (m_phase != ConnectionPhase::connected || !isConfigured()) return;
    cmLog(QStringLiteral("ConnectionManager: Offline confirmed after debounce → closing socket and emitting "
                         "WebSocketDisconnectedEvent"));
    if (!m_lostAt) m_lostAt = m_clock.now();
    m_client.closeConnection();
    m_bus.emit(WebSocketDisconnectedEvent());
    // No reconnect is scheduled: the next online report or a manual retry starts one.
    setPhase(ConnectionPhase::reconnecting);
}

} // namespace vintorra
