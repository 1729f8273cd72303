/*
 * Keeps the authentication state that the rest of the application observes, and runs the e-mail
 * and account actions of the signed-in user. Start-up checks, retries and network changes go to
 * m_resume, which reports back through the Session overrides, while connection phases, bus events
 * and server errors arrive through subscriptions made in the constructor. These paths share
 * m_state, m_user and m_errorMessage, and notifyListeners() tells observers to read them again.
 * The user or the provider itself can be gone after a wait, so coroutines check both before
 * writing. A generation number marks work that a newer session has overtaken.
 */
#include "presentation/providers/auth_provider.h"

#include "core/config/api_config.h"
#include "domain/events/auth_events.h"
#include "domain/events/presence_events.h"
#include "domain/events/space_events.h"
#include "core/exceptions/api_exception.h"
#include "core/utils/task.h"
#include "data/datasources/websocket/session_event_decoder.h"
#include "domain/repositories/auth_repository.h"
#include "domain/services/connectivity_checker.h"
#include "domain/use_cases/auth/delete_account_use_case.h"
#include "domain/use_cases/auth/resend_verification_use_case.h"
#include "domain/use_cases/auth/update_email_use_case.h"
#include "domain/use_cases/auth/verify_email_use_case.h"
#include "domain/use_cases/users/get_current_user_profile_use_case.h"
#include "platform/device_info_service.h"

#include <QDebug>
#include <QPointer>

namespace vintorra {

namespace {

void debugLine(const QString &line) { qDebug().noquote() << line; }

QString flag(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

QString describe(const std::exception_ptr &error) { return currentErrorText(error); }

// An absent value becomes a patch that holds nullopt, not a patch left unset, so a last name
// missing from the newer profile is cleared in the user instead of keeping its old text.
template <typename T>
Patch<T> exactly(const std::optional<T> &value) {
    return value ? Patch<T>(*value) : Patch<T>(std::nullopt);
}

// The signed-in user with the names, time zone and pictures of a newer profile of the same person.
User withProfileOf(const User &user, const User &profile) {
    // Just these five fields are patched. The e-mail address and its verified mark stay as the
    // signed-in user has them, so a profile that arrives late cannot undo what verifyEmail() or
    // updateEmail() has just set.
    User::Changes changes;
    changes.firstName = exactly(profile.firstName);
    changes.lastName = exactly(profile.lastName);
    changes.timezone = exactly(profile.timezone);
    changes.avatarUrl = exactly(profile.avatarUrl);
    changes.avatarUrls = exactly(profile.avatarUrls);
    return user.copyWith(changes);
}

} // namespace

// m_resume is built from references inside m_deps, so the header must keep m_deps declared before
// it: members are built in the order of declaration, not in the order of this list.
AuthProvider::AuthProvider(Dependencies deps, QObject *parent)
    : QObject(parent),
      m_deps(std::move(deps)),
      m_resume(*this, {m_deps.repository, m_deps.refreshToken, m_deps.connectionManager, m_deps.deviceInfo, m_deps.config,
                       m_deps.clock}) {
    // The connection manager keeps this callback and dispose() does not take it back, so the
    // callback looks through a QPointer before it touches the provider.
    m_deps.connectionManager.setOnSessionInvalidated(
        [self = QPointer<AuthProvider>(this)](std::optional<QString> banner) -> QCoro::Task<> {
            if (self) co_await self->handleSessionInvalidated(std::move(banner));
        });
    // A server error changes the text alone. The state stays as it is, because losing the
    // connection is reported separately through onPhase().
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
    // There is no notification here: afterConnected() emits this event during a registration, and
    // beginSession() notifies once that has finished.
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

    // The check starts last, after every subscription above is in place, so a phase or event
    // raised while it runs finds its handler connected.
    m_state = AuthState::checking;
    notifyListeners();
    spawn(checkSavedToken(), "AuthProvider start-up check");
}

AuthProvider::~AuthProvider() = default;

QString AuthProvider::deviceName() { return m_deps.deviceInfo.getDeviceName(); }
QString AuthProvider::userAgent() { return m_deps.deviceInfo.getUserAgent(); }

// --- Start-up check (StartupSessionResume) ----------------------------------------------------

QCoro::Task<> AuthProvider::checkSavedToken() { co_await m_resume.check(); }

// This may be called while an earlier check is still waiting. The new check gets a higher
// generation from beginCheck(), and isCurrent() then answers false for the older one.
void AuthProvider::retryConnection() { spawn(checkSavedToken(), "AuthProvider retry"); }

void AuthProvider::setNetworkAvailable(bool online) { m_resume.setNetworkAvailable(online); }

// The caller keeps the returned number for isCurrent(). If this check gets 4 and a sign-in then
// raises the counter to 5, isCurrent(4) is false and the check can tell that its result no longer
// counts.
quint64 AuthProvider::beginCheck() {
    const quint64 generation = ++m_sessionGeneration;
    m_state = AuthState::checking;
    m_errorMessage.reset();
    notifyListeners();
    return generation;
}

void AuthProvider::diagnose() { spawn(diagnoseFailure(), "AuthProvider connectivity diagnosis"); }

// --- Shared by every way a session begins -----------------------------------------------------

QCoro::Task<StartupSessionResume::ConnectAttempt> AuthProvider::connectSession(QString token) {
    // Marked first: a failed connect still leaves the manager reconnecting this session.
    m_managerHasSession = true;
    // The failure is returned as a value because C++ does not allow co_await inside a catch
    // handler, and beginSession() has to await keepOrEndNewSession() when the connection fails.
    try {
        co_await m_deps.connectionManager.connect(m_deps.config.wsUrl, token);
    } catch (...) {
        co_return ConnectAttempt{std::current_exception()};
    }
    co_return ConnectAttempt{};
}

// Without a stored expiry the configured default lifetime is used. An expiry 90 seconds ahead
// gives 90, and one that passed 30 seconds ago gives 0 instead of -30, so the refresh is never
// scheduled with a negative delay.
QCoro::Task<qint64> AuthProvider::secondsUntilStoredExpiry() {
    const auto expiry = co_await m_deps.repository.getAccessTokenExpiry();
    if (!expiry) co_return m_deps.config.defaultTokenLifetimeSeconds;
    co_return std::max<qint64>(0, m_deps.clock.now().secsTo(*expiry));
}

// Does not notify, so the caller must do that once its own changes are made. The user is set
// before the profile load is spawned, because loadFullProfile() returns at once when there is
// none.
void AuthProvider::completeAuthentication(qint64 lifetimeSeconds, const User &user, bool loadProfile) {
    m_user = user;
    m_state = AuthState::authenticated;
    m_errorMessage.reset();
    // The session now stands, so a retry that is still waiting must not start another check, and
    // the next failure begins its back-off from the first step.
    m_resume.resetBackoff();
    m_resume.cancel();
    m_diagnosedReason.reset();
    m_deps.connectionManager.scheduleTokenRefresh(lifetimeSeconds);
    if (loadProfile) spawn(loadFullProfile(), "AuthProvider profile");
}

QCoro::Task<> AuthProvider::loadFullProfile() {
    QPointer<AuthProvider> self(this);
    if (!m_user) co_return;
    // The id is remembered because another user may have signed in by the time the profile
    // arrives. The result is then dropped, as it is after a sign-out or a failed load, and m_user
    // stays as it was.
    const QString userId = m_user->userId;
    const auto profile = co_await m_deps.currentUserProfile.execute();
    if (!self || profile.isFailure() || !m_user || m_user->userId != userId) co_return;
    const User &loaded = profile.value();
    m_user = withProfileOf(*m_user, loaded);
    notifyListeners();
    debugLine(QStringLiteral("AuthProvider: Full profile loaded (firstName: %1)").arg(loaded.firstName.value_or(QStringLiteral("null"))));
}

QCoro::Task<> AuthProvider::diagnoseFailure() {
    if (!m_deps.connectivityChecker) co_return;
    QPointer<AuthProvider> self(this);
    const ConnectionFailureReason reason = co_await m_deps.connectivityChecker->diagnoseFailure();
    // The connection may have recovered or the user signed out during the diagnosis, and a reason
    // that arrives after that is discarded.
    if (!self || m_state != AuthState::connectionFailure) co_return;
    m_diagnosedReason = reason;
    notifyListeners();
}

// The connection manager's own information comes first. The diagnosed reason counts only in the
// connection-failure state, because a refused sign-in leaves m_diagnosedReason set and an old
// reason would otherwise show up on the sign-in screen.
std::optional<ConnectionFailureReason> AuthProvider::connectionFailureReason() const {
    if (const auto info = m_deps.connectionManager.failureInfo()) return info->reason;
    if (m_state == AuthState::connectionFailure) return m_diagnosedReason;
    return std::nullopt;
}

// While the manager reports a failure, its retry time is the answer. The time planned by m_resume
// is used only when the manager has no failure to report.
std::optional<QDateTime> AuthProvider::nextRetryAt() const {
    if (const auto info = m_deps.connectionManager.failureInfo()) return info->nextRetryAt;
    return m_resume.retryAt();
}

// Reading empties the member, so a second call gives nullopt until another forced sign-out stores
// a new text.
std::optional<QString> AuthProvider::consumeSessionEndedBanner() { return std::exchange(m_sessionEndedBanner, std::nullopt); }

// --- Connection phases and events -------------------------------------------------------------

void AuthProvider::onPhase(ConnectionPhase phase) {
    switch (phase) {
    case ConnectionPhase::retrying:
    case ConnectionPhase::circuitBreakerOpen:
        // A sign-in in progress is left alone here: beginSession() decides between keeping and
        // ending the session once its own connect has answered. A signed-out user is not moved to
        // the failure state either.
        if (m_state == AuthState::authenticated || m_state == AuthState::checking) m_state = AuthState::connectionFailure;
        notifyListeners();
        break;
    case ConnectionPhase::connected:
        // A user is required because the failure state can also be reached from a start-up check
        // that has not set one yet. Authenticated without a user would leave userId() and the
        // other getters empty.
        if (m_state == AuthState::connectionFailure && m_user) {
            m_state = AuthState::authenticated;
            m_diagnosedReason.reset();
            m_resume.resetBackoff();
        }
        notifyListeners();
        break;
    default: break;
    }
}

void AuthProvider::onProfileUpdated(const User &updated) {
    if (!m_user) return;
    // For the same person the five profile fields are merged. Another id replaces the user whole,
    // e-mail and verified mark included, because merging would mix the data of two people.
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
    // Taken before the wait, since the provider may be destroyed while the body runs and the catch
    // block could not test that through this.
    QPointer<AuthProvider> self(this);
    if (!m_user) {
        m_errorMessage = QStringLiteral("User not authenticated");
        notifyListeners();
        co_return failed;
    }
    m_errorMessage.reset();
    notifyListeners();
    try {
        // The body is a parameter and so lives in this coroutine's frame until the action ends.
        // The lambdas passed in are coroutines that read their captures from that object, so it
        // must outlive their waits.
        co_return co_await body(m_user->userId);
    } catch (...) {
        if (!self) co_return failed;
        // Only thrown errors get the prefix, for example "Email update error: " followed by the
        // exception's text. A failure returned as a Result is shown by refuseOnFailure() without
        // it.
        m_errorMessage = errorPrefix + describe(std::current_exception());
        notifyListeners();
        co_return failed;
    }
}

// True means that the caller must stop and return its failed value, as the message has already
// been stored and announced.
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
            // The order of the two tests matters: refuseOnFailure() writes to members, so it may
            // run only while the provider still exists.
            if (!self || refuseOnFailure<bool>(result)) co_return false;
            // The user is tested again because a sign-out can happen during the request. The
            // request still counts as successful then, but there is no user to mark and no event
            // to emit.
            if (m_user) {
                m_user = m_user->copyWith({.emailVerified = true});
                m_deps.bus.emit(EmailVerifiedEvent(*m_user));
            }
            // While invitations are waiting, the just-registered mark outlives the verification.
            // showEmailVerification() turns false anyway, as it also needs an unverified address.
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
            // The address comes from the answer, not from what was typed, and a changed address
            // starts unverified even if the old one had been verified.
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
            // An answer whose success is false is still returned without an error text, so the
            // caller has to look at success and not only at whether there is an answer.
            if (result.value().success) {
                // Signed out by the deletion flow right after; the connection goes quietly now.
                m_managerHasSession = false;
                // The account is already deleted, so a failed disconnect is only logged. With
                // m_managerHasSession cleared beforehand, the sign-out that follows does not
                // disconnect a second time.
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

// Ends the verification step without verifying anything: the user's emailVerified stays false, and
// showEmailVerification() turns false because m_justRegistered is cleared.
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

// Detaches the provider from its event sources and stops a waiting retry. It does not end the
// session: the connection and the stored tokens are left as they are.
void AuthProvider::dispose() {
    m_invitationsActivatedSub.cancel();
    m_registrationCompletedSub.cancel();
    m_profileUpdatedSub.cancel();
    QObject::disconnect(m_phaseConnection);
    QObject::disconnect(m_serverErrorsConnection);
    m_resume.cancel();
}

} // namespace vintorra
