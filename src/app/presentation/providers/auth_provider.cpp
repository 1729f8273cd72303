#include "presentation/providers/auth_provider.h"

#include "core/config/api_config.h"
#include "domain/events/auth_events.h"
#include "domain/events/presence_events.h"
#include "domain/events/space_events.h"
#include "core/exceptions/api_exception.h"
#include "core/utils/task.h"
#include "data/datasources/websocket/session_event_decoder.h"
#include "domain/repositories/auth_repository.h"
#include "domain/services/auth_error_classifier.h"
#include "domain/services/connectivity_checker.h"
#include "domain/use_cases/auth/delete_account_use_case.h"
#include "domain/use_cases/auth/handle_registration_flow_use_case.h"
#include "domain/use_cases/auth/login_use_case.h"
#include "domain/use_cases/auth/logout_use_case.h"
#include "domain/use_cases/auth/refresh_token_use_case.h"
#include "domain/use_cases/auth/resend_verification_use_case.h"
#include "domain/use_cases/auth/restore_account_use_case.h"
#include "domain/use_cases/auth/update_email_use_case.h"
#include "domain/use_cases/auth/verify_email_use_case.h"
#include "domain/use_cases/sync/sync_state_manager.h"
#include "domain/use_cases/users/get_current_user_profile_use_case.h"
#include "platform/device_info_service.h"

#include <QDebug>
#include <QPointer>

#include <cmath>

namespace vintorra {

namespace {

void debugLine(const QString &line) { qDebug().noquote() << line; }

QString flag(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

QString describe(const std::exception_ptr &error) { return currentErrorText(error); }

template <typename T>
Patch<T> exactly(const std::optional<T> &value) {
    return value ? Patch<T>(*value) : Patch<T>(std::nullopt);
}

// The signed-in user with the names, time zone and pictures of a newer profile of the same person.
User withProfileOf(const User &user, const User &profile) {
    User::Changes changes;
    changes.firstName = exactly(profile.firstName);
    changes.lastName = exactly(profile.lastName);
    changes.timezone = exactly(profile.timezone);
    changes.avatarUrl = exactly(profile.avatarUrl);
    changes.avatarUrls = exactly(profile.avatarUrls);
    return user.copyWith(changes);
}

bool isTransient(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return AuthErrorClassifier::isTransientConnectionError(e);
    } catch (...) {
        return true;
    }
}

} // namespace

AuthProvider::AuthProvider(Dependencies deps, QObject *parent) : QObject(parent), m_deps(std::move(deps)) {
    m_deps.connectionManager.setOnSessionInvalidated(
        [self = QPointer<AuthProvider>(this)](std::optional<QString> banner) -> QCoro::Task<> {
            if (self) co_await self->handleSessionInvalidated(std::move(banner));
        });
    m_serverErrorsConnection =
        QObject::connect(&m_deps.sessionEvents, &SessionEventDecoder::connectionError, this, [this](const QString &error) {
            m_errorMessage = error;
            notifyListeners();
        });
    m_invitationsActivatedSub =
        m_deps.bus.on<InvitationsActivatedEvent>(this, [this](const InvitationsActivatedEvent &e) {
            debugLine(QStringLiteral("AuthProvider: Received InvitationsActivatedEvent - acceptedCount: %1").arg(e.acceptedCount));
            if (m_hasPendingInvitations) {
                m_hasPendingInvitations = false;
                notifyListeners();
            }
        });
    m_registrationCompletedSub =
        m_deps.bus.on<RegistrationCompletedEvent>(this, [this](const RegistrationCompletedEvent &e) {
            debugLine(QStringLiteral("AuthProvider: Received RegistrationCompletedEvent - hasPendingInvitations: ") +
                      flag(e.hasPendingInvitations));
            m_hasPendingInvitations = e.hasPendingInvitations;
        });
    m_profileUpdatedSub = m_deps.bus.on<ProfileUpdatedEvent>(
        this, [this](const ProfileUpdatedEvent &e) { onProfileUpdated(e.user); });
    m_phaseConnection = QObject::connect(&m_deps.connectionManager, &ConnectionManager::phaseStream, this,
                                         [this](ConnectionPhase phase) { onPhase(phase); });

    m_state = AuthState::checking;
    notifyListeners();
    spawn(initializeAuth(), "AuthProvider start-up check");
}

AuthProvider::~AuthProvider() = default;

QString AuthProvider::deviceName() { return m_deps.deviceInfo.getDeviceName(); }
QString AuthProvider::userAgent() { return m_deps.deviceInfo.getUserAgent(); }

QCoro::Task<> AuthProvider::initializeAuth() { co_await checkSavedToken(); }

// --- Start-up check ---------------------------------------------------------------------------

QCoro::Task<> AuthProvider::checkSavedToken() {
    QPointer<AuthProvider> self(this);
    const quint64 generation = ++m_sessionGeneration;
    cancelStartupRetry();
    m_state = AuthState::checking;
    m_errorMessage.reset();
    notifyListeners();
    try {
        co_await m_deps.repository.migrateFromSingleToken();
        if (!self) co_return;
        const bool valid = co_await m_deps.repository.hasValidToken();
        if (!self) co_return;
        const auto storedUser = co_await m_deps.repository.getCurrentUser();
        if (!self) co_return;

        if (!storedUser) {
            m_state = AuthState::unauthenticated;
        } else if (valid) {
            const auto token = m_deps.repository.getAccessToken();
            if (!token) {
                m_state = AuthState::unauthenticated;
            } else {
                const std::exception_ptr connectFailure = (co_await connectSession(*token)).failure;
                if (!self) co_return;
                if (connectFailure) {
                    co_await handleConnectionError(connectFailure, QStringLiteral("Session expired. Please login again."));
                } else if (m_state == AuthState::checking) {
                    if (m_deps.connectionManager.phase() == ConnectionPhase::connected) {
                        const qint64 lifetime = co_await secondsUntilStoredExpiry();
                        if (!self) co_return;
                        if (m_state == AuthState::checking) completeAuthentication(lifetime, *storedUser);
                    } else {
                        co_await handleConnectionError({}, QString());
                    }
                }
            }
        } else {
            const auto refreshToken = co_await m_deps.repository.getRefreshToken();
            if (!self) co_return;
            if (!refreshToken || refreshToken->isEmpty()) {
                m_state = AuthState::unauthenticated;
            } else {
                debugLine(QStringLiteral("AuthProvider: Access token expired, attempting refresh..."));
                const auto refreshed = co_await m_deps.refreshToken.execute(deviceName(), userAgent());
                if (!self) co_return;
                if (generation != m_sessionGeneration) co_return;  // a sign-in or sign-out took over
                if (refreshed.isSuccess()) {
                    const std::exception_ptr connectFailure = (co_await connectSession(refreshed.value().accessToken.value_or(QString()))).failure;
                    if (!self) co_return;
                    if (connectFailure) {
                        co_await handleConnectionError(connectFailure,
                                                       QStringLiteral("Failed to reconnect. Please login again."));
                    } else if (m_state == AuthState::checking) {
                        if (m_deps.connectionManager.phase() == ConnectionPhase::connected)
                            completeAuthentication(refreshed.value().expiresIn.value_or(m_deps.config.defaultTokenLifetimeSeconds),
                                                   *storedUser);
                        else
                            co_await handleConnectionError({}, QString());
                    }
                } else {
                    debugLine(QStringLiteral("AuthProvider: Refresh failed: ") + refreshed.error().message());
                    if (AuthErrorClassifier::shouldInvalidateSession(refreshed.error())) {
                        m_state = AuthState::unauthenticated;
                        co_await endSessionQuietly();
                        if (!self) co_return;
                        m_errorMessage = QStringLiteral("Session expired. Please login again.");
                    } else {
                        // Kept signed in: the session may well be fine, only unreachable.
                        enterConnectionFailure();
                    }
                }
            }
        }
    } catch (...) {
        if (!self) co_return;
        const QString error = describe(std::current_exception());
        const ConnectionPhase phase = m_deps.connectionManager.phase();
        if (phase == ConnectionPhase::retrying || phase == ConnectionPhase::reconnecting ||
            phase == ConnectionPhase::circuitBreakerOpen) {
            debugLine(QStringLiteral("AuthProvider: Unexpected error during connection retry, ConnectionManager will handle: ") + error);
            m_state = AuthState::connectionFailure;
        } else {
            m_state = AuthState::unauthenticated;
            m_errorMessage = QStringLiteral("Failed to check saved session: ") + error;
        }
    }
    if (self) notifyListeners();
}

void AuthProvider::retryConnection() { spawn(checkSavedToken(), "AuthProvider retry"); }

QCoro::Task<AuthProvider::ConnectAttempt> AuthProvider::connectSession(QString token) {
    // Marked first: a failed connect still leaves the manager reconnecting this session.
    m_managerHasSession = true;
    try {
        co_await m_deps.connectionManager.connect(m_deps.config.wsUrl, token);
    } catch (...) {
        co_return ConnectAttempt{std::current_exception()};
    }
    co_return ConnectAttempt{};
}

QCoro::Task<qint64> AuthProvider::secondsUntilStoredExpiry() {
    const auto expiry = co_await m_deps.repository.getAccessTokenExpiry();
    if (!expiry) co_return m_deps.config.defaultTokenLifetimeSeconds;
    co_return std::max<qint64>(0, m_deps.clock.now().secsTo(*expiry));
}

QCoro::Task<> AuthProvider::handleConnectionError(std::exception_ptr error, QString message) {
    // A connection that did not come up without a failure counts as transient.
    if (!error || isTransient(error)) {
        enterConnectionFailure();
        co_return;
    }
    QPointer<AuthProvider> self(this);
    m_state = AuthState::unauthenticated;
    co_await endSessionQuietly();
    if (!self) co_return;
    m_errorMessage = message;
}

void AuthProvider::enterConnectionFailure() {
    m_state = AuthState::connectionFailure;
    if (m_managerHasSession) {
        m_deps.connectionManager.retryConnection();
    } else {
        // The manager was never given a session (the refresh itself failed), so nothing would
        // retry; the failure screen promises that something does.
        scheduleStartupRetry();
    }
    spawn(diagnoseFailure(), "AuthProvider connectivity diagnosis");
}

QCoro::Task<> AuthProvider::endSessionQuietly() {
    QPointer<AuthProvider> self(this);
    cancelStartupRetry();
    if (m_managerHasSession) {
        m_managerHasSession = false;
        try {
            co_await m_deps.connectionManager.disconnect();
        } catch (...) {
            debugLine(QStringLiteral("AuthProvider: disconnect failed: ") + describe(std::current_exception()));
        }
        if (!self) co_return;
    }
    try {
        co_await m_deps.repository.logout();
    } catch (...) {
        debugLine(QStringLiteral("AuthProvider: clearing the session failed: ") + describe(std::current_exception()));
    }
}

void AuthProvider::completeAuthentication(qint64 lifetimeSeconds, const User &user, bool loadProfile) {
    m_user = user;
    m_state = AuthState::authenticated;
    m_errorMessage.reset();
    m_startupRetries = 0;
    cancelStartupRetry();
    m_diagnosedReason.reset();
    m_deps.connectionManager.scheduleTokenRefresh(lifetimeSeconds);
    if (loadProfile) spawn(loadFullProfile(), "AuthProvider profile");
}

QCoro::Task<> AuthProvider::loadFullProfile() {
    QPointer<AuthProvider> self(this);
    if (!m_user) co_return;
    const QString userId = m_user->userId;
    const auto profile = co_await m_deps.currentUserProfile.execute();
    if (!self || profile.isFailure() || !m_user || m_user->userId != userId) co_return;
    const User &loaded = profile.value();
    m_user = withProfileOf(*m_user, loaded);
    notifyListeners();
    debugLine(QStringLiteral("AuthProvider: Full profile loaded (firstName: %1)").arg(loaded.firstName.value_or(QStringLiteral("null"))));
}

// --- Retrying a session the manager does not hold ---------------------------------------------

void AuthProvider::scheduleStartupRetry() {
    ++m_startupRetries;
    const double raw = static_cast<double>(m_deps.config.authRetryBaseDelay.count()) *
                       std::pow(m_deps.config.authRetryBackoffMultiplier, m_startupRetries - 1);
    const Millis delay{static_cast<qint64>(std::min(raw, static_cast<double>(m_deps.config.authRetryMaxDelay.count())))};
    m_startupRetryAt = m_deps.clock.now().addMSecs(delay.count());
    debugLine(QStringLiteral("AuthProvider: Session not resumed, retrying in %1s").arg(wholeSeconds(delay)));
    m_startupRetryTimer = m_deps.clock.singleShotTimer(delay);
    QObject::connect(m_startupRetryTimer.get(), &ClockTimer::timeout, this, [this] { runStartupRetry(); });
    m_startupRetryTimer->start();
}

void AuthProvider::cancelStartupRetry() {
    m_startupRetryTimer.reset();
    m_networkBackTimer.reset();
    m_startupRetryAt.reset();
}

void AuthProvider::runStartupRetry() {
    m_startupRetryAt.reset();
    if (m_state != AuthState::connectionFailure || m_managerHasSession) return;
    spawn(checkSavedToken(), "AuthProvider automatic retry");
}

void AuthProvider::setNetworkAvailable(bool online) {
    const bool cameBack = online && !m_networkOnline;
    m_networkOnline = online;
    if (!cameBack || !m_startupRetryTimer) return;
    // Let the network settle before the attempt (reports come in bursts).
    m_networkBackTimer = m_deps.clock.singleShotTimer(m_deps.config.connectivityDebounce);
    QObject::connect(m_networkBackTimer.get(), &ClockTimer::timeout, this, [this] {
        debugLine(QStringLiteral("AuthProvider: Network is back, retrying the session now"));
        runStartupRetry();
    });
    m_networkBackTimer->start();
}

QCoro::Task<> AuthProvider::diagnoseFailure() {
    if (!m_deps.connectivityChecker) co_return;
    QPointer<AuthProvider> self(this);
    const ConnectionFailureReason reason = co_await m_deps.connectivityChecker->diagnoseFailure();
    if (!self || m_state != AuthState::connectionFailure) co_return;
    m_diagnosedReason = reason;
    notifyListeners();
}

std::optional<ConnectionFailureReason> AuthProvider::connectionFailureReason() const {
    if (const auto info = m_deps.connectionManager.failureInfo()) return info->reason;
    if (m_state == AuthState::connectionFailure) return m_diagnosedReason;
    return std::nullopt;
}

std::optional<QDateTime> AuthProvider::nextRetryAt() const {
    if (const auto info = m_deps.connectionManager.failureInfo()) return info->nextRetryAt;
    return m_startupRetryAt;
}

// --- Sign-in, registration, restore -----------------------------------------------------------

QCoro::Task<QList<PendingInvitation>> AuthProvider::checkPendingInvitations(bool afterRegistration) {
    QPointer<AuthProvider> self(this);
    Result<QList<PendingInvitation>> result = Result<QList<PendingInvitation>>::success({});
    if (m_deps.pendingInvitations) result = co_await m_deps.pendingInvitations();
    if (!self) co_return {};
    if (result.isSuccess()) {
        const QList<PendingInvitation> &list = result.value();
        m_hasPendingInvitations = !list.isEmpty();
        if (afterRegistration) {
            debugLine(QStringLiteral("AuthProvider: Found %1 pending invitations").arg(list.size()));
            if (!list.isEmpty()) {
                debugLine(QStringLiteral("AuthProvider: Invitation details:"));
                for (const PendingInvitation &i : list)
                    debugLine(QStringLiteral("  - Space ID: %1, Invitation ID: %2, Space Name: %3")
                                  .arg(i.spaceId, i.invitationId, i.spaceName));
            }
        } else {
            debugLine(QStringLiteral("AuthProvider: Login - Pending invitations check - %1 found").arg(list.size()));
        }
        co_return list;
    }
    m_hasPendingInvitations = false;
    debugLine((afterRegistration ? QStringLiteral("AuthProvider: Failed to check invitations: ")
                                 : QStringLiteral("AuthProvider: Login - Failed to check pending invitations - ")) +
              result.error().message());
    co_return {};
}

QCoro::Task<bool> AuthProvider::keepOrEndNewSession(std::exception_ptr error, const User &user) {
    QPointer<AuthProvider> self(this);
    if (isTransient(error)) {
        // The manager keeps trying this session; the user stays signed in and sees it being retried.
        m_user = user;
        m_errorMessage.reset();
        m_state = AuthState::connectionFailure;
        const qint64 lifetime = co_await secondsUntilStoredExpiry();
        if (!self) co_return true;
        m_deps.connectionManager.scheduleTokenRefresh(lifetime);
        spawn(diagnoseFailure(), "AuthProvider connectivity diagnosis");
        co_return true;
    }
    co_await endSessionQuietly();
    co_return false;
}

QCoro::Task<> AuthProvider::login(QString email, QString password) {
    QPointer<AuthProvider> self(this);
    ++m_sessionGeneration;
    cancelStartupRetry();
    m_state = AuthState::authenticating;
    m_errorMessage.reset();
    m_pendingDeletionEmail.reset();
    m_justRegistered = false;
    m_isCheckingInvitations = false;
    notifyListeners();
    try {
        debugLine(QStringLiteral("AuthProvider: Calling loginUseCase.execute..."));
        const auto result = co_await m_deps.login.execute(email, password, deviceName(), userAgent());
        if (!self) co_return;
        debugLine(QStringLiteral("AuthProvider: loginUseCase result success: ") + flag(result.isSuccess()));
        if (result.isFailure()) {
            debugLine(QStringLiteral("AuthProvider: Login failure: ") + result.error().message());
            m_state = AuthState::unauthenticated;
            m_errorMessage = result.error().message();
            const auto *auth = dynamic_cast<const AuthException *>(&result.error());
            if (auth && auth->serverCode() == QStringLiteral("ACCOUNT_PENDING_DELETION")) m_pendingDeletionEmail = email;
        } else if (const auto token = m_deps.repository.getAccessToken(); !token) {
            debugLine(QStringLiteral("AuthProvider: Token missing after login"));
            m_state = AuthState::unauthenticated;
            m_errorMessage = QStringLiteral("Token not found after login");
        } else {
            debugLine(QStringLiteral("AuthProvider: Connecting to WebSocket..."));
            const std::exception_ptr connectFailure = (co_await connectSession(*token)).failure;
            if (!self) co_return;
            if (connectFailure) {
                const QString error = describe(connectFailure);
                debugLine(QStringLiteral("AuthProvider: WebSocket connection failed: ") + error);
                if (!co_await keepOrEndNewSession(connectFailure, result.value())) {
                    if (!self) co_return;
                    m_state = AuthState::unauthenticated;
                    m_errorMessage = QStringLiteral("Failed to connect: ") + error;
                }
            } else {
                const qint64 lifetime = co_await secondsUntilStoredExpiry();
                if (!self) co_return;
                completeAuthentication(lifetime, result.value());
                debugLine(QStringLiteral("AuthProvider: Checking invitations..."));
                const QList<PendingInvitation> invitations = co_await checkPendingInvitations(false);
                if (!self) co_return;
                m_deps.bus.emit(InvitationsCheckedEvent(invitations));
            }
        }
    } catch (...) {
        if (!self) co_return;
        const QString error = describe(std::current_exception());
        debugLine(QStringLiteral("AuthProvider: login method unexpected error: ") + error);
        m_state = AuthState::unauthenticated;
        m_errorMessage = QStringLiteral("Login error: ") + error;
    }
    if (!self) co_return;
    debugLine(QStringLiteral("AuthProvider: NotifyListeners in finally (state=%1, error=%2)")
                  .arg(toString(m_state), m_errorMessage.value_or(QStringLiteral("null"))));
    notifyListeners();
}

QCoro::Task<> AuthProvider::registerUser(QString username, QString email, QString password) {
    QPointer<AuthProvider> self(this);
    ++m_sessionGeneration;
    cancelStartupRetry();
    m_state = AuthState::authenticating;
    m_errorMessage.reset();
    notifyListeners();
    auto clearFlags = [this] {
        m_justRegistered = false;
        m_hasPendingInvitations = false;
        m_isCheckingInvitations = false;
    };
    try {
        const auto result = co_await m_deps.registration.execute(username, email, password, deviceName(), userAgent());
        if (!self) co_return;
        if (result.isFailure()) {
            m_state = AuthState::unauthenticated;
            m_errorMessage = result.error().message();
            clearFlags();
        } else if (const auto token = m_deps.repository.getAccessToken(); !token) {
            m_state = AuthState::unauthenticated;
            m_errorMessage = QStringLiteral("Token not found after registration");
            clearFlags();
        } else {
            const std::exception_ptr connectFailure = (co_await connectSession(*token)).failure;
            if (!self) co_return;
            if (connectFailure) {
                const QString error = describe(connectFailure);
                if (co_await keepOrEndNewSession(connectFailure, result.value())) {
                    if (!self) co_return;
                    // The verification step follows once the connection stands.
                    m_justRegistered = true;
                } else {
                    if (!self) co_return;
                    m_state = AuthState::unauthenticated;
                    m_errorMessage = QStringLiteral("Failed to connect: ") + error;
                    clearFlags();
                }
            } else {
                const qint64 lifetime = co_await secondsUntilStoredExpiry();
                if (!self) co_return;
                completeAuthentication(lifetime, result.value(), false);
                m_justRegistered = true;
                debugLine(QStringLiteral("AuthProvider: Checking pending invitations after WebSocket connection..."));
                m_isCheckingInvitations = true;
                notifyListeners();
                const QList<PendingInvitation> invitations = co_await checkPendingInvitations(true);
                if (!self) co_return;
                m_deps.bus.emit(InvitationsCheckedEvent(invitations));
                m_deps.bus.emit(RegistrationCompletedEvent(result.value(), !invitations.isEmpty()));
                m_isCheckingInvitations = false;
                debugLine(QStringLiteral("AuthProvider: Registration completed"));
                debugLine(QStringLiteral("  - _justRegistered: ") + flag(m_justRegistered));
                debugLine(QStringLiteral("  - _hasPendingInvitations: ") + flag(m_hasPendingInvitations));
                debugLine(QStringLiteral("  - _isCheckingInvitations: ") + flag(m_isCheckingInvitations));
                debugLine(QStringLiteral("  - emailVerified: ") + flag(emailVerified()));
                debugLine(QStringLiteral("  - showEmailVerification: ") + flag(showEmailVerification()));
            }
        }
    } catch (...) {
        if (!self) co_return;
        m_state = AuthState::unauthenticated;
        m_errorMessage = QStringLiteral("Registration error: ") + describe(std::current_exception());
    }
    if (self) notifyListeners();
}

QCoro::Task<bool> AuthProvider::restoreAccount(QString email, QString password) {
    QPointer<AuthProvider> self(this);
    ++m_sessionGeneration;
    cancelStartupRetry();
    m_state = AuthState::authenticating;
    m_errorMessage.reset();
    m_pendingDeletionEmail.reset();
    notifyListeners();
    bool signedIn = false;
    try {
        const auto result = co_await m_deps.restoreAccount.execute(email, password, deviceName(), userAgent());
        if (!self) co_return false;
        if (result.isFailure()) {
            m_state = AuthState::unauthenticated;
            m_errorMessage = result.error().message();
        } else if (const auto token = m_deps.repository.getAccessToken(); !token) {
            m_state = AuthState::unauthenticated;
            m_errorMessage = QStringLiteral("Token not found after restore");
        } else {
            const std::exception_ptr connectFailure = (co_await connectSession(*token)).failure;
            if (!self) co_return false;
            if (connectFailure) {
                const QString error = describe(connectFailure);
                signedIn = co_await keepOrEndNewSession(connectFailure, result.value());
                if (!self) co_return false;
                if (!signedIn) {
                    m_state = AuthState::unauthenticated;
                    m_errorMessage = QStringLiteral("Failed to connect after restore: ") + error;
                }
            } else {
                const qint64 lifetime = co_await secondsUntilStoredExpiry();
                if (!self) co_return false;
                completeAuthentication(lifetime, result.value());
                signedIn = true;
            }
        }
    } catch (...) {
        if (!self) co_return false;
        m_state = AuthState::unauthenticated;
        m_errorMessage = QStringLiteral("Account restore error: ") + describe(std::current_exception());
        signedIn = false;
    }
    if (self) notifyListeners();
    co_return signedIn;
}

// --- Sign-out ---------------------------------------------------------------------------------

QCoro::Task<> AuthProvider::logout() {
    QPointer<AuthProvider> self(this);
    ++m_sessionGeneration;
    cancelStartupRetry();
    m_startupRetries = 0;
    std::optional<QString> failure;
    auto remember = [&failure](const QString &text) {
        if (!failure) failure = text;
    };
    // Every step runs even when an earlier one failed: a sign-out that stops half-way leaves a
    // session that the next start resumes.
    m_navigationState = AppNavigationState::initial();
    m_deps.syncState.clear();
    try {
        if (m_deps.resetHooks.dropDrafts) m_deps.resetHooks.dropDrafts();
    } catch (...) {
        remember(QStringLiteral("Logout error: ") + describe(std::current_exception()));
    }
    if (m_deps.resetHooks.clearPendingUploads) {
        try {
            co_await m_deps.resetHooks.clearPendingUploads();
        } catch (...) {
            remember(QStringLiteral("Logout error: ") + describe(std::current_exception()));
        }
        if (!self) co_return;
    }
    if (m_deps.resetHooks.resetSequence) {
        try {
            co_await m_deps.resetHooks.resetSequence();
        } catch (...) {
            remember(QStringLiteral("Logout error: ") + describe(std::current_exception()));
        }
        if (!self) co_return;
    }
    const auto loggedOut = co_await m_deps.logout.execute();
    if (!self) co_return;
    m_managerHasSession = false;
    try {
        co_await m_deps.connectionManager.disconnect();
    } catch (...) {
        debugLine(QStringLiteral("Error disconnecting WebSocket during logout: ") + describe(std::current_exception()));
    }
    if (!self) co_return;
    m_user.reset();
    m_justRegistered = false;
    m_hasPendingInvitations = false;
    m_isCheckingInvitations = false;
    m_state = AuthState::unauthenticated;
    m_diagnosedReason.reset();
    // A session left in storage matters most: that is what would sign the user in again.
    m_errorMessage = loggedOut.isFailure() ? std::optional<QString>(loggedOut.error().message()) : failure;

    m_deps.bus.emit(AuthSessionClearedEvent());
    notifyListeners();
    if (m_deps.resetHooks.dropDrafts) {
        // Again once the next frame is drawn: a view closing now may still save its draft.
        m_deps.clock.singleShot(0ms, this, [this] {
            try {
                m_deps.resetHooks.dropDrafts();
            } catch (...) {
            }
        });
    }
}

QCoro::Task<> AuthProvider::handleSessionInvalidated(std::optional<QString> bannerMessage) {
    if (bannerMessage && !bannerMessage->isEmpty()) m_sessionEndedBanner = bannerMessage;
    co_await logout();
}

std::optional<QString> AuthProvider::consumeSessionEndedBanner() { return std::exchange(m_sessionEndedBanner, std::nullopt); }

// --- Connection phases and events -------------------------------------------------------------

void AuthProvider::onPhase(ConnectionPhase phase) {
    switch (phase) {
    case ConnectionPhase::retrying:
    case ConnectionPhase::circuitBreakerOpen:
        if (m_state == AuthState::authenticated || m_state == AuthState::checking) m_state = AuthState::connectionFailure;
        notifyListeners();
        break;
    case ConnectionPhase::connected:
        if (m_state == AuthState::connectionFailure && m_user) {
            m_state = AuthState::authenticated;
            m_diagnosedReason.reset();
            m_startupRetries = 0;
        }
        notifyListeners();
        break;
    default: break;
    }
}

void AuthProvider::onProfileUpdated(const User &updated) {
    if (!m_user) return;
    if (updated.userId == m_user->userId) {
        m_user = withProfileOf(*m_user, updated);
    } else {
        m_user = updated;
    }
    notifyListeners();
}

// --- E-mail and account actions ---------------------------------------------------------------

template <typename T>
QCoro::Task<T> AuthProvider::runAccountAction(QString errorPrefix, T failed,
                                              std::function<QCoro::Task<T>(QString userId)> body) {
    QPointer<AuthProvider> self(this);
    if (!m_user) {
        m_errorMessage = QStringLiteral("User not authenticated");
        notifyListeners();
        co_return failed;
    }
    m_errorMessage.reset();
    notifyListeners();
    try {
        co_return co_await body(m_user->userId);
    } catch (...) {
        if (!self) co_return failed;
        m_errorMessage = errorPrefix + describe(std::current_exception());
        notifyListeners();
        co_return failed;
    }
}

template <typename T, typename V>
bool AuthProvider::refuseOnFailure(const Result<V> &result) {
    if (result.isSuccess()) return false;
    m_errorMessage = result.error().message();
    notifyListeners();
    return true;
}

QCoro::Task<bool> AuthProvider::verifyEmail(QString pinCode) {
    // Built before the wait: a temporary inside a co_await expression is not safe with GCC 12.
    std::function<QCoro::Task<bool>(QString)> body =
        [this, self = QPointer<AuthProvider>(this), pinCode](QString userId) -> QCoro::Task<bool> {
            const auto result = co_await m_deps.verifyEmail.execute(userId, pinCode);
            if (!self || refuseOnFailure<bool>(result)) co_return false;
            if (m_user) {
                m_user = m_user->copyWith({.emailVerified = true});
                m_deps.bus.emit(EmailVerifiedEvent(*m_user));
            }
            if (!m_hasPendingInvitations) m_justRegistered = false;
            notifyListeners();
            co_return true;
        };
    co_return co_await runAccountAction<bool>(QStringLiteral("Email verification error: "), false, std::move(body));
}

QCoro::Task<bool> AuthProvider::updateEmail(QString newEmail) {
    // Built before the wait: a temporary inside a co_await expression is not safe with GCC 12.
    std::function<QCoro::Task<bool>(QString)> body =
        [this, self = QPointer<AuthProvider>(this), newEmail](QString userId) -> QCoro::Task<bool> {
            const auto result = co_await m_deps.updateEmail.execute(userId, newEmail);
            if (!self || refuseOnFailure<bool>(result)) co_return false;
            if (m_user) m_user = m_user->copyWith({.email = result.value(), .emailVerified = false});
            notifyListeners();
            co_return true;
        };
    co_return co_await runAccountAction<bool>(QStringLiteral("Email update error: "), false, std::move(body));
}

QCoro::Task<bool> AuthProvider::resendVerification() {
    // Built before the wait: a temporary inside a co_await expression is not safe with GCC 12.
    std::function<QCoro::Task<bool>(QString)> body =
        [this, self = QPointer<AuthProvider>(this)](QString userId) -> QCoro::Task<bool> {
            const auto result = co_await m_deps.resendVerification.execute(userId);
            if (!self || refuseOnFailure<bool>(result)) co_return false;
            notifyListeners();
            co_return true;
        };
    co_return co_await runAccountAction<bool>(QStringLiteral("Resend verification error: "), false, std::move(body));
}

QCoro::Task<std::optional<AccountDeleteResult>> AuthProvider::deleteAccount(QString password) {
    using Answer = std::optional<AccountDeleteResult>;
    // Built before the wait: a temporary inside a co_await expression is not safe with GCC 12.
    std::function<QCoro::Task<Answer>(QString)> body =
        [this, self = QPointer<AuthProvider>(this), password](QString) -> QCoro::Task<Answer> {
            const auto result = co_await m_deps.deleteAccount.execute(password, userAgent());
            if (!self || refuseOnFailure<Answer>(result)) co_return std::nullopt;
            if (result.value().success) {
                // Signed out by the deletion flow right after; the connection goes quietly now.
                m_managerHasSession = false;
                try {
                    co_await m_deps.connectionManager.disconnect();
                } catch (...) {
                    debugLine(QStringLiteral("Account delete: silent disconnect failed: ") +
                              describe(std::current_exception()));
                }
            }
            co_return result.value();
        };
    co_return co_await runAccountAction<Answer>(QStringLiteral("Account delete error: "), std::nullopt, std::move(body));
}

void AuthProvider::skipEmailVerification() {
    m_justRegistered = false;
    m_hasPendingInvitations = false;
    m_isCheckingInvitations = false;
    notifyListeners();
}

void AuthProvider::clearPendingDeletion() {
    if (!m_pendingDeletionEmail) return;
    m_pendingDeletionEmail.reset();
    notifyListeners();
}

void AuthProvider::updateNavigationState(const AppNavigationState &state) {
    m_navigationState = state;
    notifyListeners();
}

void AuthProvider::dispose() {
    m_invitationsActivatedSub.cancel();
    m_registrationCompletedSub.cancel();
    m_profileUpdatedSub.cancel();
    QObject::disconnect(m_phaseConnection);
    QObject::disconnect(m_serverErrorsConnection);
    cancelStartupRetry();
}

} // namespace vintorra
