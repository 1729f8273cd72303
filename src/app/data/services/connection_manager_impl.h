#pragma once

#include "core/config/api_config.h"
#include "core/exceptions/api_exception.h"
#include "core/utils/completer.h"
#include "domain/services/connection_manager.h"
#include "platform/connectivity_monitor.h"

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QSet>

#include <optional>

namespace vintorra {

class AccessTokenSource;
class ConnectivityChecker;
class EventBus;
class Random;
class WebSocketClient;

// Decides alone when the session WebSocket connects, reconnects, waits or gives up:
// - reconnect series with exponential back-off and jitter, exhausted series counted as cycles, an
//   authentication-retry ladder between series and a circuit breaker with a recovery probe after
//   too many cycles in the window; counters reset after a connection has stood for a while;
// - liveness (health check, foreground check) and the system's connectivity reports, debounced;
// - the access token: a proactive refresh before expiry and a reactive one before a reconnect,
//   sharing one refresh in flight; failures counted to retry, open the circuit or end the session.
//
// Every timer runs on the Clock; the jitter comes from the Random given. Every check of the
// configuration and the phase is repeated after each wait, so a disconnect in between wins.
class ConnectionManagerImpl final : public ConnectionManager {
    Q_OBJECT
public:
    ConnectionManagerImpl(ApiConfig config, WebSocketClient &client, EventBus &bus, Clock &clock, Random &random,
                          ConnectivityChecker &checker, ConnectivityMonitor &monitor, AccessTokenSource &tokens,
                          QObject *parent = nullptr);
    ~ConnectionManagerImpl() override;

    QCoro::Task<> connect(QString url, QString token) override;
    QCoro::Task<> disconnect() override;
    void retryConnection() override;
    bool ensureConnected() override;
    void forceReconnect() override;
    QCoro::Task<bool> waitUntilConnected(Millis timeout = 10s) override;

    ConnectionPhase phase() const override { return m_phase; }
    std::optional<ConnectionFailureInfo> failureInfo() const override;

    void updateToken(QString accessToken) override;
    void scheduleTokenRefresh(qint64 lifetimeSeconds) override;
    void setOnSessionInvalidated(SessionInvalidatedHandler handler) override { m_onSessionInvalidated = std::move(handler); }

    // For tests and diagnostics.
    qint64 reconnectAttempts() const { return m_reconnectAttempts; }
    qint64 authRetries() const { return m_authRetries; }
    int exhaustedCycles() const { return static_cast<int>(m_exhaustionTimes.size()); }
    bool isCircuitOpen() const { return m_circuitOpen; }
    qint64 refreshFailures() const { return m_refreshFailures; }

private:
    enum class RefreshOutcome { transientRetry, logout, circuitOpen };

    bool isConfigured() const { return !m_url.isEmpty() && m_token.has_value(); }
    void setPhase(ConnectionPhase phase, bool publish = true);

    // connection (connection_manager_impl.cpp)
    void onConnected(bool reconnected);
    void onConnectionLost();
    void scheduleReconnect();
    QCoro::Task<> runReconnectAttempt(quint64 series);
    QCoro::Task<> handleExhaustion(quint64 series);
    void scheduleAuthRetry();
    void scheduleRecoveryProbe();
    void resetCircuitBreaker();
    void resetAuthRetryState();
    void startHealthCheck();
    void checkHealth();
    void restartStabilityTimer();
    void onConnectivityChanged(const QList<ConnectionKind> &kinds);
    void confirmOffline();
    void cancelAllTimers();
    void resetRefreshFailures();
    qint64 staleSeconds() const;

    // token (connection_manager_token_refresh.cpp)
    void installTokenRefreshCallback();
    QCoro::Task<std::optional<QString>> reactiveRefresh();
    QCoro::Task<> performTokenRefresh();
    using RefreshImpl = QCoro::Task<std::optional<QString>> (ConnectionManagerImpl::*)();
    QCoro::Task<std::optional<QString>> shareRefresh(RefreshImpl refresh);
    QCoro::Task<std::optional<QString>> proactiveRefreshImpl();
    QCoro::Task<std::optional<QString>> reactiveRefreshImpl();
    QCoro::Task<bool> renewRefusedToken();
    QCoro::Task<std::optional<QString>> refusedTokenRefreshImpl();
    // `fallbackBanner` is what the user is told when the failure ends the session without a banner
    // of its own.
    QCoro::Task<RefreshOutcome> handleRefreshFailure(ApiError failure, QString context,
                                                     std::optional<QString> fallbackBanner = std::nullopt);
    void scheduleProactiveRetry();

    ApiConfig m_config;
    WebSocketClient &m_client;
    EventBus &m_bus;
    Clock &m_clock;
    Random &m_random;
    ConnectivityChecker &m_checker;
    AccessTokenSource &m_tokens;

    ConnectionPhase m_phase = ConnectionPhase::idle;
    QString m_url;
    std::optional<QString> m_token;
    std::optional<QDateTime> m_lostAt;
    qint64 m_reconnectAttempts = 0;
    qint64 m_authRetries = 0;
    QList<QDateTime> m_exhaustionTimes;
    bool m_circuitOpen = false;
    std::optional<ConnectionFailureReason> m_failureReason;
    std::optional<QDateTime> m_nextRetryAt;
    std::optional<QSet<ConnectionKind>> m_lastOnlineKinds;
    // Bumped whenever a new series is started from outside (connect, retry, force, disconnect), so a
    // series step that resumes after a wait knows it was superseded.
    quint64 m_series = 0;
    // A token renewed because the service refused the session is renewed once per series: a service
    // that refuses the new one too gets the ordinary ladder, not a refresh every second.
    bool m_renewedAfterRefusal = false;

    DeferredTimer m_reconnectTimer;
    DeferredTimer m_healthTimer;
    DeferredTimer m_authRetryTimer;  // also the recovery probe
    DeferredTimer m_stabilityTimer;
    DeferredTimer m_networkChangeTimer;
    DeferredTimer m_offlineTimer;
    DeferredTimer m_tokenRefreshTimer;

    std::optional<Completer<std::optional<QString>>> m_refreshInFlight;
    qint64 m_refreshFailures = 0;
    qint64 m_fatalFailures = 0;
    std::optional<QDateTime> m_lastFailureAt;
    SessionInvalidatedHandler m_onSessionInvalidated;
};

} // namespace vintorra
