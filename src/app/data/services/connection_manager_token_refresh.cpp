// The token side of the connection manager: when the access token is refreshed, and what a failed
// refresh leads to.
#include "data/services/connection_manager_impl.h"

#include "domain/events/auth_events.h"
#include "core/events/event_bus.h"
#include "core/network/backoff_delay_calculator.h"
#include "core/utils/task.h"
#include "core/utils/with_timeout.h"
#include "data/datasources/websocket/websocket_client.h"
#include "domain/services/access_token_source.h"
#include "domain/services/auth_error_classifier.h"
#include "domain/services/connectivity_checker.h"

#include <QDebug>

namespace vintorra {

namespace {

void refreshLog(const QString &line) { qDebug().noquote() << line; }

constexpr Millis kProactiveRetry = 30s;

} // namespace

void ConnectionManagerImpl::resetRefreshFailures() {
    m_refreshFailures = 0;
    m_fatalFailures = 0;
    m_lastFailureAt.reset();
}

void ConnectionManagerImpl::scheduleTokenRefresh(qint64 lifetimeSeconds) {
    m_tokenRefreshTimer.reset();
    const Millis delay = BackoffDelayCalculator::tokenRefreshDelay(lifetimeSeconds, m_config);
    refreshLog(QStringLiteral("ConnectionManager: Token refresh scheduled in %1s (expires in %2s)")
              .arg(wholeSeconds(delay))
              .arg(lifetimeSeconds));
    m_tokenRefreshTimer = m_clock.startTimer(delay, false, this, [this] {
        m_tokenRefreshTimer.reset();
        spawn(performTokenRefresh(), "ConnectionManager proactive refresh");
    });
}

void ConnectionManagerImpl::scheduleProactiveRetry() {
    m_tokenRefreshTimer = m_clock.startTimer(kProactiveRetry, false, this, [this] {
        m_tokenRefreshTimer.reset();
        spawn(performTokenRefresh(), "ConnectionManager proactive refresh");
    });
}

void ConnectionManagerImpl::installTokenRefreshCallback() {
    m_client.setTokenRefreshCallback([self = QPointer<ConnectionManagerImpl>(this)]() -> QCoro::Task<std::optional<QString>> {
        if (!self) co_return std::nullopt;
        co_return co_await self->reactiveRefresh();
    });
}

// Runs `refresh` as the one refresh in flight; anyone asking meanwhile waits for its result.
QCoro::Task<std::optional<QString>> ConnectionManagerImpl::shareRefresh(RefreshImpl refresh) {
    QPointer<ConnectionManagerImpl> self(this);
    Completer<std::optional<QString>> flight;
    // Recorded before the refresh starts, so anything it sets off already sees it in flight.
    m_refreshInFlight = flight;
    std::optional<QString> token;
    try {
        token = co_await (this->*refresh)();
    } catch (...) {
        // The refresh reports its own failures; a throw here only means "no token".
    }
    if (self) m_refreshInFlight.reset();
    flight.complete(token);
    co_return token;
}

// --- proactive ---------------------------------------------------------------------------------------

QCoro::Task<> ConnectionManagerImpl::performTokenRefresh() {
    QPointer<ConnectionManagerImpl> self(this);
    refreshLog(QStringLiteral("ConnectionManager: Performing proactive token refresh"));
    if (!m_refreshInFlight) {
        co_await shareRefresh(&ConnectionManagerImpl::proactiveRefreshImpl);
        co_return;
    }
    refreshLog(QStringLiteral("ConnectionManager: Proactive — another refresh in-flight, waiting"));
    const Completer<std::optional<QString>> flight = *m_refreshInFlight;
    const std::optional<QString> token = co_await flight.wait();
    if (!self || token) co_return;
    if (isConfigured() && !m_circuitOpen) {
        scheduleProactiveRetry();
        refreshLog(QStringLiteral("ConnectionManager: Proactive — shared refresh failed, scheduling retry in 30s"));
    } else if (m_circuitOpen) {
        refreshLog(QStringLiteral("ConnectionManager: Proactive — shared refresh failed and circuit is open, deferring to "
                             "recovery probe (no 30s retry)"));
    }
}

QCoro::Task<std::optional<QString>> ConnectionManagerImpl::proactiveRefreshImpl() {
    QPointer<ConnectionManagerImpl> self(this);
    const Result<RefreshedAccessToken> result = co_await m_tokens.refreshAccessToken();
    // A sign-out during the refresh discards whatever it brought.
    if (!self || !isConfigured()) co_return std::nullopt;
    if (result.isSuccess()) {
        resetRefreshFailures();
        const RefreshedAccessToken &fresh = result.value();
        updateToken(fresh.accessToken);
        const qint64 lifetime = fresh.expiresIn.value_or(m_config.defaultTokenLifetimeSeconds);
        m_bus.emit(TokenRefreshedEvent(lifetime));
        scheduleTokenRefresh(lifetime);
        refreshLog(QStringLiteral("ConnectionManager: Token refreshed successfully"));
        co_return fresh.accessToken;
    }
    const RefreshOutcome outcome = co_await handleRefreshFailure(result.errorPtr(), QStringLiteral("proactive refresh"));
    if (!self) co_return std::nullopt;
    if (outcome == RefreshOutcome::transientRetry) {
        scheduleProactiveRetry();
        refreshLog(QStringLiteral("ConnectionManager: Proactive token refresh retry in 30s"));
    }
    co_return std::nullopt;
}

// --- reactive (before a reconnect) -------------------------------------------------------------------

QCoro::Task<std::optional<QString>> ConnectionManagerImpl::reactiveRefresh() {
    // A connect that is not the manager's (the goodbye of a sign-out) keeps its token without
    // waiting for a refresh in flight: the refresh that ended the session waits for that very
    // sign-out, so the two would wait for each other for ever.
    if (!isConfigured()) co_return co_await reactiveRefreshImpl();
    if (m_refreshInFlight) {
        refreshLog(QStringLiteral("ConnectionManager: Token refresh already in-flight, waiting..."));
        const Completer<std::optional<QString>> flight = *m_refreshInFlight;
        co_return co_await flight.wait();
    }
    co_return co_await shareRefresh(&ConnectionManagerImpl::reactiveRefreshImpl);
}

QCoro::Task<std::optional<QString>> ConnectionManagerImpl::reactiveRefreshImpl() {
    QPointer<ConnectionManagerImpl> self(this);
    if (!isConfigured()) {
        // Not a connect of the manager's (it has no session): the goodbye of a sign-out, or of a
        // sign-in that could not keep its session, opens the connection with the token it was
        // given. A connect of the manager's that a sign-out overtakes is dropped by the client.
        refreshLog(QStringLiteral("ConnectionManager: No session of its own, the connect keeps its token"));
        co_return m_client.token();
    }
    const bool expired = co_await m_tokens.isAccessTokenExpired();
    if (!self) co_return std::nullopt;
    if (!expired) co_return co_await m_tokens.getAccessToken();
    if (!isConfigured()) {
        refreshLog(QStringLiteral("ConnectionManager: Token refresh aborted after async gap"));
        co_return std::nullopt;
    }
    refreshLog(QStringLiteral("ConnectionManager: Token expired before reconnect, refreshing..."));
    const Result<RefreshedAccessToken> result = co_await m_tokens.refreshAccessToken();
    if (!self) co_return std::nullopt;
    if (!isConfigured()) {
        refreshLog(QStringLiteral("ConnectionManager: Token refresh completed after logout — ignoring"));
        co_return std::nullopt;
    }
    if (result.isSuccess()) {
        resetRefreshFailures();
        const RefreshedAccessToken &fresh = result.value();
        // The client adopts the token for the connect that asked; later connects use it too.
        m_token = fresh.accessToken;
        scheduleTokenRefresh(fresh.expiresIn.value_or(m_config.defaultTokenLifetimeSeconds));
        co_return fresh.accessToken;
    }
    // Whatever the verdict, this connect attempt ends; the reconnect ladder goes on.
    co_await handleRefreshFailure(result.errorPtr(), QStringLiteral("reactive refresh during reconnect"));
    co_return std::nullopt;
}

// --- after the service refused the session ----------------------------------------------------------

// True when a new token is in place for the next attempt.
QCoro::Task<bool> ConnectionManagerImpl::renewRefusedToken() {
    if (m_refreshInFlight) {
        // A refresh already under way brings a new token (or its verdict) anyway.
        const Completer<std::optional<QString>> flight = *m_refreshInFlight;
        co_return (co_await flight.wait()).has_value();
    }
    co_return (co_await shareRefresh(&ConnectionManagerImpl::refusedTokenRefreshImpl)).has_value();
}

QCoro::Task<std::optional<QString>> ConnectionManagerImpl::refusedTokenRefreshImpl() {
    QPointer<ConnectionManagerImpl> self(this);
    refreshLog(QStringLiteral("ConnectionManager: Session refused by the service (401), renewing the access token now"));
    const Result<RefreshedAccessToken> result = co_await m_tokens.refreshAccessToken();
    if (!self) co_return std::nullopt;
    if (!isConfigured()) {
        refreshLog(QStringLiteral("ConnectionManager: Token refresh completed after logout — ignoring"));
        co_return std::nullopt;
    }
    if (result.isSuccess()) {
        resetRefreshFailures();
        const RefreshedAccessToken &fresh = result.value();
        updateToken(fresh.accessToken);
        scheduleTokenRefresh(fresh.expiresIn.value_or(m_config.defaultTokenLifetimeSeconds));
        co_return fresh.accessToken;
    }
    // A session-ending answer here is the service confirming what the refusal said: the user is
    // told, even when the answer carries no banner of its own.
    co_await handleRefreshFailure(result.errorPtr(), QStringLiteral("refresh after the session was refused"),
                                  QStringLiteral("Сессия завершена"));
    co_return std::nullopt;
}

// --- judging a failure ---------------------------------------------------------------------------------

QCoro::Task<ConnectionManagerImpl::RefreshOutcome> ConnectionManagerImpl::handleRefreshFailure(
    ApiError failure, QString context, std::optional<QString> fallbackBanner) {
    QPointer<ConnectionManagerImpl> self(this);
    refreshLog(QStringLiteral("ConnectionManager: Token refresh failed (%1): %2").arg(context, failure->message()));
    m_bus.emit(TokenRefreshFailedEvent(failure->message()));

    const QDateTime now = m_clock.now();
    const qint64 memory = wholeSeconds(m_config.tokenRefreshFailureWindow);
    if (m_lastFailureAt && m_lastFailureAt->msecsTo(now) > m_config.tokenRefreshFailureWindow.count()) {
        refreshLog(QStringLiteral("ConnectionManager: Token refresh TTL elapsed (%1s > %2s), resetting counter from %3 to 0")
                  .arg(m_lastFailureAt->secsTo(now))
                  .arg(memory)
                  .arg(m_refreshFailures));
        m_refreshFailures = 0;
        m_fatalFailures = 0;
    }
    m_lastFailureAt = now;
    ++m_refreshFailures;
    bool fatal = AuthErrorClassifier::shouldInvalidateSession(*failure);
    if (fatal) ++m_fatalFailures;
    refreshLog(QStringLiteral("ConnectionManager: Token refresh failures: %1/%2 (fatal=%3)")
              .arg(m_refreshFailures)
              .arg(m_config.maxTokenRefreshFailures)
              .arg(m_fatalFailures));
    const bool thresholdReached = m_refreshFailures >= m_config.maxTokenRefreshFailures;
    const auto *auth = dynamic_cast<const AuthException *>(failure.get());
    const bool wipe = auth && AuthErrorClassifier::isWipeCode(auth->serverCode());

    if (fatal && !thresholdReached && !wipe) {
        // A session-ending answer is not believed while the internet itself is unreachable.
        try {
            const auto reason = co_await withTimeout(m_clock, m_config.connectivityDiagnosisTimeout, m_checker.diagnoseFailure());
            if (!self) co_return RefreshOutcome::transientRetry;
            if (reason.value_or(ConnectionFailureReason::noInternet) == ConnectionFailureReason::noInternet) {
                refreshLog(QStringLiteral("ConnectionManager: classifier=fatal but no internet (%1) — demoting to transient, "
                                     "deferring to threshold")
                          .arg(context));
                fatal = false;
            }
        } catch (const std::exception &e) {
            if (!self) co_return RefreshOutcome::transientRetry;
            refreshLog(QStringLiteral("ConnectionManager: connectivity diagnose failed (%1) — demoting fatal to transient, "
                                 "deferring to threshold")
                      .arg(errorText(e)));
            fatal = false;
        }
    }

    if (fatal || (thresholdReached && m_fatalFailures >= 1)) {
        refreshLog(QStringLiteral("ConnectionManager: Token refresh fatal (%1) — invalidating session (classifier=%2, "
                             "threshold=%3, fatal-count=%4)")
                  .arg(context, fatal ? "true" : "false", thresholdReached ? "true" : "false")
                  .arg(m_fatalFailures));
        resetRefreshFailures();
        std::optional<QString> banner = auth ? AuthErrorClassifier::bannerMessageForCode(auth->serverCode()) : std::nullopt;
        if (!banner) banner = fallbackBanner;
        if (m_onSessionInvalidated) {
            try {
                co_await m_onSessionInvalidated(banner);
            } catch (const std::exception &e) {
                const auto *api = dynamic_cast<const ApiException *>(&e);
                refreshLog(QStringLiteral("ConnectionManager: onSessionInvalidated threw: %1\n%2")
                          .arg(errorText(e), api ? api->stackTrace().value_or(QString()) : QString()));
            }
        }
        co_return RefreshOutcome::logout;
    }
    if (!thresholdReached) co_return RefreshOutcome::transientRetry;

    refreshLog(QStringLiteral("ConnectionManager: threshold reached but no fatal failures (%1) — entering circuitBreakerOpen "
                         "instead of logout")
              .arg(context));
    const qint64 failures = m_refreshFailures;
    resetRefreshFailures();
    m_tokenRefreshTimer.reset();
    m_failureReason = ConnectionFailureReason::circuitBreakerOpen;
    m_circuitOpen = true;
    scheduleRecoveryProbe();
    setPhase(ConnectionPhase::circuitBreakerOpen);
    m_bus.emit(TokenRefreshCircuitOpenedEvent(failures));
    co_return RefreshOutcome::circuitOpen;
}

} // namespace vintorra
