/*
 * Tries to bring back a stored session and decides what state the session ends in when that fails.
 * check reads the stored user and token, connects directly or goes through resumeByRefresh, and
 * hands a working connection over with m_session.resumed. Transient failures end in
 * enterConnectionFailure, which leaves the retry to the connection manager or arms a timer here
 * that runs check again. The outcome lives in the shared m_session, which other actions can change
 * during a suspension, so the coroutines look at it again before they resume the session.
 */
#include "presentation/providers/startup_session_resume.h"

#include "core/config/api_config.h"
#include "core/exceptions/api_exception.h"
#include "core/utils/task.h"
#include "domain/repositories/auth_repository.h"
#include "domain/services/auth_error_classifier.h"
#include "domain/services/connection_manager.h"
#include "domain/use_cases/auth/refresh_token_use_case.h"
#include "platform/device_info_service.h"

#include <QDebug>
#include <QPointer>

#include <cmath>

namespace vintorra {

namespace {

void resumeDebugLine(const QString &line) { qDebug().noquote() << line; }

// The server code is read from an AuthException; other errors, and codes without a banner, get the
// general text.
QString sessionEndedBanner(const ApiException &error) {
    const auto *auth = dynamic_cast<const AuthException *>(&error);
    const auto banner = auth ? AuthErrorClassifier::bannerMessageForCode(auth->serverCode()) : std::nullopt;
    return banner.value_or(QStringLiteral("Сессия завершена"));
}

} // namespace

StartupSessionResume::StartupSessionResume(Session &session, Dependencies deps, QObject *parent)
    : QObject(parent), m_session(session), m_deps(deps) {}

StartupSessionResume::~StartupSessionResume() = default;

QCoro::Task<> StartupSessionResume::check() {
    QPointer<StartupSessionResume> self(this);
    // Drops pending timers, so a check started directly is not followed by one scheduled earlier.
    cancel();
    const quint64 generation = m_session.beginCheck();
    AuthRepository &repository = m_deps.repository;
    try {
        // Finished before the reads below, so they see the storage as the migration left it.
        co_await repository.migrateFromSingleToken();
        if (!self) co_return;
        const bool valid = co_await repository.hasValidToken();
        if (!self) co_return;
        const auto storedUser = co_await repository.getCurrentUser();
        if (!self) co_return;

        // Without a stored user there is nobody to resume, even if the token is still valid.
        if (!storedUser) {
            m_session.setState(AuthState::unauthenticated);
        } else if (valid) {
            const auto token = repository.getAccessToken();
            if (!token) {
                m_session.setState(AuthState::unauthenticated);
            } else {
                const std::exception_ptr connectFailure = (co_await m_session.connectSession(*token)).failure;
                if (!self) co_return;
                // A failure that is not transient leads to a token renewal, and a transient one
                // keeps the session for a retry. Without a failure the session resumes only while
                // the state is still checking, as it may have changed during the connect.
                if (connectFailure && !AuthErrorClassifier::isTransientConnectionError(currentErrorText(connectFailure))) {
                    // Refused although the token has not expired (the session was ended elsewhere,
                    // or the service forgot it): the refresh tells whether the session still stands.
                    resumeDebugLine(QStringLiteral("AuthProvider: Session refused by the service, renewing the token..."));
                    co_await resumeByRefresh(generation, *storedUser, true);
                } else if (connectFailure) {
                    co_await handleConnectionError(connectFailure, QStringLiteral("Session expired. Please login again."));
                } else if (m_session.currentState() == AuthState::checking) {
                    // No reported failure does not yet mean connected; in another phase the empty
                    // error below makes this count as a transient failure.
                    if (m_deps.connectionManager.phase() == ConnectionPhase::connected) {
                        const qint64 lifetime = co_await m_session.secondsUntilStoredExpiry();
                        if (!self) co_return;
                        // Tested again because reading the expiry may suspend, and a state set
                        // meanwhile must win over the resume.
                        if (m_session.currentState() == AuthState::checking) m_session.resumed(lifetime, *storedUser);
                    } else {
                        co_await handleConnectionError({}, QString());
                    }
                }
            }
        } else {
            co_await resumeByRefresh(generation, *storedUser, false);
        }
    } catch (...) {
        if (!self) co_return;
        const QString error = currentErrorText(std::current_exception());
        const ConnectionPhase phase = m_deps.connectionManager.phase();
        // In these phases the manager is still dealing with the connection, so an exception here
        // is shown as a connection failure and does not sign the user out.
        if (phase == ConnectionPhase::retrying || phase == ConnectionPhase::reconnecting ||
            phase == ConnectionPhase::circuitBreakerOpen) {
            resumeDebugLine(QStringLiteral("AuthProvider: Unexpected error during connection retry, ConnectionManager will handle: ") + error);
            m_session.setState(AuthState::connectionFailure);
        } else {
            m_session.setState(AuthState::unauthenticated);
            m_session.setError(QStringLiteral("Failed to check saved session: ") + error);
        }
    }
    // Paths through the helpers also return here, so listeners are notified once the check has
    // settled, whatever its outcome.
    if (self) m_session.notify();
}

// Renews the token and connects with the new one. `refused` is true when the service turned down a
// token that had not expired, and false when the stored token was no longer valid; only the first
// case can show the session-ended banner. The user is taken by value because the coroutine
// suspends.
QCoro::Task<> StartupSessionResume::resumeByRefresh(quint64 generation, User storedUser, bool refused) {
    QPointer<StartupSessionResume> self(this);
    AuthRepository &repository = m_deps.repository;
    const auto refreshToken = co_await repository.getRefreshToken();
    if (!self) co_return;
    if (!refreshToken || refreshToken->isEmpty()) {
        m_session.setState(AuthState::unauthenticated);
    } else {
        resumeDebugLine(QStringLiteral("AuthProvider: Access token expired, attempting refresh..."));
        const auto refreshed = co_await m_deps.refreshToken.execute(m_deps.deviceInfo.getDeviceName(),
                                                                    m_deps.deviceInfo.getUserAgent());
        if (!self) co_return;
        if (!m_session.isCurrent(generation)) co_return;  // a sign-in or sign-out took over
        if (refreshed.isSuccess()) {
            // A successful refresh without an access token connects with an empty string, and the
            // outcome is judged by the reported failure like any other.
            const std::exception_ptr connectFailure =
                (co_await m_session.connectSession(refreshed.value().accessToken.value_or(QString()))).failure;
            if (!self) co_return;
            if (connectFailure) {
                co_await handleConnectionError(connectFailure,
                                               QStringLiteral("Failed to reconnect. Please login again."));
            } else if (m_session.currentState() == AuthState::checking) {
                // The lifetime comes from the refresh answer, or from the configured default when
                // the answer has none.
                if (m_deps.connectionManager.phase() == ConnectionPhase::connected)
                    m_session.resumed(refreshed.value().expiresIn.value_or(m_deps.config.defaultTokenLifetimeSeconds),
                                      storedUser);
                else
                    co_await handleConnectionError({}, QString());
            }
        } else {
            resumeDebugLine(QStringLiteral("AuthProvider: Refresh failed: ") + refreshed.error().message());
            // Only an error that invalidates the session ends it; after other failures the user
            // goes to the connection failure state with a retry.
            if (AuthErrorClassifier::shouldInvalidateSession(refreshed.error())) {
                // Set before the session is ended, so the state already reads unauthenticated
                // while that call is suspended.
                m_session.setState(AuthState::unauthenticated);
                co_await m_session.endSessionQuietly();
                if (!self) co_return;
                m_session.setError(QStringLiteral("Session expired. Please login again."));
                // The service ended a session the user was using: they are told, not just signed out.
                if (refused) m_session.setSessionEndedBanner(sessionEndedBanner(refreshed.error()));
            } else {
                // Kept signed in: the session may well be fine, only unreachable.
                enterConnectionFailure();
            }
        }
    }
}

// Sorts a failed connect into a retry or a sign-out. `message` becomes the error text only when
// the user is signed out; a transient failure leaves it unused.
QCoro::Task<> StartupSessionResume::handleConnectionError(std::exception_ptr error, QString message) {
    // A connection that did not come up without a failure counts as transient.
    if (!error || AuthErrorClassifier::isTransientConnectionError(currentErrorText(error))) {
        enterConnectionFailure();
        co_return;
    }
    QPointer<StartupSessionResume> self(this);
    m_session.setState(AuthState::unauthenticated);
    co_await m_session.endSessionQuietly();
    if (!self) co_return;
    m_session.setError(message);
}

void StartupSessionResume::enterConnectionFailure() {
    m_session.setState(AuthState::connectionFailure);
    // Exactly one side retries: a manager that holds a session does it itself, otherwise the timer
    // here does.
    if (m_session.managerHasSession()) {
        m_deps.connectionManager.retryConnection();
    } else {
        // The manager was never given a session (the refresh itself failed), so nothing would
        // retry; the failure screen promises that something does.
        schedule();
    }
    m_session.diagnose();
}

// Arms the next automatic check with a delay that is multiplied after each attempt up to a
// maximum. With a base of 2000 ms, a multiplier of 2 and a maximum of 30000 ms, the delays are
// 2000, 4000, 8000, 16000 and then 30000, since the fifth raw value is 32000.
void StartupSessionResume::schedule() {
    ++m_retries;
    const ApiConfig &config = m_deps.config;
    const double raw = static_cast<double>(config.authRetryBaseDelay.count()) *
                       std::pow(config.authRetryBackoffMultiplier, m_retries - 1);
    // The maximum is applied while the value is still a double, so a huge power is cut down before
    // the conversion to an integer.
    const Millis delay{static_cast<qint64>(std::min(raw, static_cast<double>(config.authRetryMaxDelay.count())))};
    m_retryAt = m_deps.clock.now().addMSecs(delay.count());
    resumeDebugLine(QStringLiteral("AuthProvider: Session not resumed, retrying in %1s").arg(wholeSeconds(delay)));
    m_retryTimer = m_deps.clock.singleShotTimer(delay);
    QObject::connect(m_retryTimer.get(), &ClockTimer::timeout, this, [this] { runScheduled(); });
    m_retryTimer->start();
}

// Destroying the timers keeps them from firing. m_retries is left alone, so the delay goes on
// growing if the next check fails too.
void StartupSessionResume::cancel() {
    m_retryTimer.reset();
    m_networkBackTimer.reset();
    m_retryAt.reset();
}

void StartupSessionResume::runScheduled() {
    m_retryAt.reset();
    // The state may have moved on while the timer ran: a user who signed in or out is left alone,
    // and a manager that has a session needs no check from here.
    if (m_session.currentState() != AuthState::connectionFailure || m_session.managerHasSession()) return;
    spawn(check(), "AuthProvider automatic retry");
}

void StartupSessionResume::setNetworkAvailable(bool online) {
    // Only the change from offline to online counts, so repeated online reports do not restart the
    // wait.
    const bool cameBack = online && !m_networkOnline;
    m_networkOnline = online;
    // Without a retry timer there is no attempt to bring forward. When there is one, the early
    // check cancels it, so the two do not both run.
    if (!cameBack || !m_retryTimer) return;
    // Let the network settle before the attempt (reports come in bursts).
    m_networkBackTimer = m_deps.clock.singleShotTimer(m_deps.config.connectivityDebounce);
    QObject::connect(m_networkBackTimer.get(), &ClockTimer::timeout, this, [this] {
        resumeDebugLine(QStringLiteral("AuthProvider: Network is back, retrying the session now"));
        runScheduled();
    });
    m_networkBackTimer->start();
}

} // namespace vintorra
