// How a session begins (one path for sign-in, registration and restore) and how every session ends.
#include "presentation/providers/auth_provider.h"

#include "core/config/api_config.h"
#include "core/exceptions/api_exception.h"
#include "core/session/session_scope.h"
#include "core/utils/task.h"
#include "domain/events/auth_events.h"
#include "domain/repositories/auth_repository.h"
#include "domain/services/auth_error_classifier.h"
#include "domain/use_cases/auth/handle_registration_flow_use_case.h"
#include "domain/use_cases/auth/login_use_case.h"
#include "domain/use_cases/auth/logout_use_case.h"
#include "domain/use_cases/auth/restore_account_use_case.h"

#include <QDebug>
#include <QPointer>

namespace vintorra {

namespace {

void sessionsDebugLine(const QString &line) { qDebug().noquote() << line; }

QString sessionsFlag(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

// What each way of beginning a session says when it does not get one.
struct StartTexts {
    QString tokenMissing;
    QString connectFailed;  // followed by the connection's error
    QString unexpected;     // followed by the error
};

// With neither flag set, the texts are those of a sign-in. A restore whose connection fails with
// "timeout" would read "Failed to connect after restore: timeout".
StartTexts textsFor(bool registration, bool restore) {
    if (registration)
        return {QStringLiteral("Token not found after registration"), QStringLiteral("Failed to connect: "),
                QStringLiteral("Registration error: ")};
    if (restore)
        return {QStringLiteral("Token not found after restore"), QStringLiteral("Failed to connect after restore: "),
                QStringLiteral("Account restore error: ")};
    return {QStringLiteral("Token not found after login"), QStringLiteral("Failed to connect: "),
            QStringLiteral("Login error: ")};
}

// The server code is read from AuthException, so any other kind of failure answers false and makes
// no restore offer.
bool isPendingDeletion(const ApiException &error) {
    const auto *auth = dynamic_cast<const AuthException *>(&error);
    return auth && auth->serverCode() == QStringLiteral("ACCOUNT_PENDING_DELETION");
}

} // namespace

// --- Beginning ------------------------------------------------------------------------------------

QCoro::Task<> AuthProvider::login(QString email, QString password) {
    // The captures are copies, and beginSession() holds this function in its own frame, so the
    // e-mail and password stay alive until the request has been answered.
    std::function<QCoro::Task<Result<User>>()> request = [this, email, password] {
        return m_deps.login.execute(email, password, deviceName(), userAgent());
    };
    // The answer is dropped here, so callers of login() learn the outcome from state() and
    // errorMessage().
    co_await beginSession(SessionStart::signIn, email, std::move(request));
}

QCoro::Task<> AuthProvider::registerUser(QString username, QString email, QString password) {
    std::function<QCoro::Task<Result<User>>()> request = [this, username, email, password] {
        return m_deps.registration.execute(username, email, password, deviceName(), userAgent());
    };
    co_await beginSession(SessionStart::registration, email, std::move(request));
}

QCoro::Task<bool> AuthProvider::restoreAccount(QString email, QString password) {
    std::function<QCoro::Task<Result<User>>()> request = [this, email, password] {
        return m_deps.restoreAccount.execute(email, password, deviceName(), userAgent());
    };
    co_return co_await beginSession(SessionStart::restore, email, std::move(request));
}

QCoro::Task<bool> AuthProvider::beginSession(SessionStart kind, QString email,
                                             std::function<QCoro::Task<Result<User>>()> request) {
    QPointer<AuthProvider> self(this);
    const StartTexts texts = textsFor(kind == SessionStart::registration, kind == SessionStart::restore);
    // Raising the generation outdates a start-up check that is still waiting, and cancelling stops
    // its next retry. Without both, an old stored session could write its result over the one
    // beginning here.
    ++m_sessionGeneration;
    m_resume.cancel();
    m_state = AuthState::authenticating;
    m_errorMessage.reset();
    // A registration keeps a restore offer that a refused sign-in made.
    if (kind != SessionStart::registration) m_pendingDeletionEmail.reset();
    if (kind == SessionStart::signIn) {
        m_justRegistered = false;
        m_isCheckingInvitations = false;
    }
    notifyListeners();
    // Becomes true as soon as the user has a session, even one whose connection is still being
    // retried, and this is what restoreAccount() returns.
    bool signedIn = false;
    try {
        const Result<User> result = co_await request();
        if (!self) co_return false;
        if (result.isFailure()) {
            sessionsDebugLine(QStringLiteral("AuthProvider: account request refused: ") + result.error().message());
            refuseSession(kind, result.error().message());
            // Set after the refusal, since the member was emptied at the start of this sign-in.
            // The address lets the user be offered a restore of the account.
            if (kind == SessionStart::signIn && isPendingDeletion(result.error())) m_pendingDeletionEmail = email;
        } else if (const auto token = m_deps.repository.getAccessToken(); !token) {
            // The request succeeded but storage holds no access token. There is nothing to connect
            // with, so this counts as a refusal.
            refuseSession(kind, texts.tokenMissing);
        } else {
            sessionsDebugLine(QStringLiteral("AuthProvider: Connecting to WebSocket..."));
            const std::exception_ptr connectFailure = (co_await connectSession(*token)).failure;
            if (!self) co_return false;
            if (connectFailure) {
                // The text is taken once, for the log and for the message shown if the session is
                // not kept. A kept session shows no error, because its state already tells that
                // the connection failed.
                const QString error = currentErrorText(connectFailure);
                sessionsDebugLine(QStringLiteral("AuthProvider: WebSocket connection failed: ") + error);
                signedIn = co_await keepOrEndNewSession(connectFailure, result.value());
                if (!self) co_return false;
                if (!signedIn) {
                    // keepOrEndNewSession() has already ended the session at this point, so only
                    // the state and the text remain to be set.
                    refuseSession(kind, texts.connectFailed + error);
                } else if (kind == SessionStart::registration) {
                    // The verification step follows once the connection stands.
                    m_justRegistered = true;
                }
            } else {
                // Measured after the connect, so the time spent connecting is already taken off: a
                // token with 900 seconds left and a connect of 20 seconds give 880.
                const qint64 lifetime = co_await secondsUntilStoredExpiry();
                if (!self) co_return false;
                // A new account's profile is what it registered with; there is nothing more to load.
                completeAuthentication(lifetime, result.value(), kind != SessionStart::registration);
                signedIn = true;
                // completeAuthentication() must come first, because a registration notifies from
                // inside afterConnected() and observers then need to find the user and the
                // authenticated state in place.
                co_await afterConnected(kind, result.value());
                if (!self) co_return false;
            }
        }
    } catch (...) {
        // The request, the storage read or the invitation check may have thrown after the provider
        // was destroyed, so nothing may be written before this test.
        if (!self) co_return false;
        const QString error = currentErrorText(std::current_exception());
        sessionsDebugLine(QStringLiteral("AuthProvider: unexpected error while beginning a session: ") + error);
        m_state = AuthState::unauthenticated;
        m_errorMessage = texts.unexpected + error;
        signedIn = false;
    }
    if (!self) co_return false;
    sessionsDebugLine(QStringLiteral("AuthProvider: NotifyListeners in finally (state=%1, error=%2)")
                  .arg(toString(m_state), m_errorMessage.value_or(QStringLiteral("null"))));
    // The one notification for every outcome. refuseSession() and completeAuthentication() change
    // members without notifying and rely on it, so observers see the final state and text
    // together.
    notifyListeners();
    co_return signedIn;
}

// Only sets members: it neither ends a session nor notifies. A session that was already made has
// to be ended before this is called.
void AuthProvider::refuseSession(SessionStart kind, QString error) {
    m_state = AuthState::unauthenticated;
    m_errorMessage = std::move(error);
    // A sign-in cleared its just-registered and checking marks when it began. A registration did
    // not, so a refused one clears them here to keep the verification step from showing.
    if (kind == SessionStart::registration) {
        m_justRegistered = false;
        m_hasPendingInvitations = false;
        m_isCheckingInvitations = false;
    }
}

QCoro::Task<> AuthProvider::afterConnected(SessionStart kind, User user) {
    if (kind == SessionStart::restore) co_return;  // no invitation check after a restore
    QPointer<AuthProvider> self(this);
    const bool registration = kind == SessionStart::registration;
    if (registration) {
        // Both marks are set and announced before the wait, so the interface can show the
        // verification step and the running check while the invitations are fetched.
        m_justRegistered = true;
        m_isCheckingInvitations = true;
        notifyListeners();
    }
    sessionsDebugLine(QStringLiteral("AuthProvider: Checking invitations..."));
    const QList<PendingInvitation> invitations = co_await checkPendingInvitations(registration);
    if (!self) co_return;
    // Emitted after a failed check too, with an empty list, so listeners waiting for the check are
    // not left hanging.
    m_deps.bus.emit(InvitationsCheckedEvent(invitations));
    if (!registration) co_return;
    // Two invitations give true and an empty list gives false. The constructor's handler copies
    // this value into m_hasPendingInvitations.
    m_deps.bus.emit(RegistrationCompletedEvent(user, !invitations.isEmpty()));
    m_isCheckingInvitations = false;
    sessionsDebugLine(QStringLiteral("AuthProvider: Registration completed"));
    sessionsDebugLine(QStringLiteral("  - _justRegistered: ") + sessionsFlag(m_justRegistered));
    sessionsDebugLine(QStringLiteral("  - _hasPendingInvitations: ") + sessionsFlag(m_hasPendingInvitations));
    sessionsDebugLine(QStringLiteral("  - _isCheckingInvitations: ") + sessionsFlag(m_isCheckingInvitations));
    sessionsDebugLine(QStringLiteral("  - emailVerified: ") + sessionsFlag(emailVerified()));
    sessionsDebugLine(QStringLiteral("  - showEmailVerification: ") + sessionsFlag(showEmailVerification()));
}

QCoro::Task<QList<PendingInvitation>> AuthProvider::checkPendingInvitations(bool afterRegistration) {
    QPointer<AuthProvider> self(this);
    // Starts as a success with an empty list, so a provider built without an invitation check
    // behaves as if no invitations were waiting.
    Result<QList<PendingInvitation>> result = Result<QList<PendingInvitation>>::success({});
    if (m_deps.pendingInvitations) result = co_await m_deps.pendingInvitations();
    if (!self) co_return {};
    if (result.isSuccess()) {
        const QList<PendingInvitation> &list = result.value();
        m_hasPendingInvitations = !list.isEmpty();
        if (afterRegistration) {
            sessionsDebugLine(QStringLiteral("AuthProvider: Found %1 pending invitations").arg(list.size()));
            if (!list.isEmpty()) {
                sessionsDebugLine(QStringLiteral("AuthProvider: Invitation details:"));
                for (const PendingInvitation &i : list)
                    sessionsDebugLine(QStringLiteral("  - Space ID: %1, Invitation ID: %2, Space Name: %3")
                                  .arg(i.spaceId, i.invitationId, i.spaceName));
            }
        } else {
            sessionsDebugLine(QStringLiteral("AuthProvider: Login - Pending invitations check - %1 found").arg(list.size()));
        }
        co_return list;
    }
    // A failed check counts as no invitations. It is logged and not thrown, so it cannot turn a
    // finished sign-in or registration into an error.
    m_hasPendingInvitations = false;
    sessionsDebugLine((afterRegistration ? QStringLiteral("AuthProvider: Failed to check invitations: ")
                                 : QStringLiteral("AuthProvider: Login - Failed to check pending invitations - ")) +
              result.error().message());
    co_return {};
}

QCoro::Task<bool> AuthProvider::keepOrEndNewSession(std::exception_ptr error, const User &user) {
    QPointer<AuthProvider> self(this);
    // The choice rests on the error's text, which the classifier sorts into failures that may pass
    // and those that will not. The first kind keeps the session, the second ends it.
    if (AuthErrorClassifier::isTransientConnectionError(currentErrorText(error))) {
        // The manager keeps trying this session; the user stays signed in and sees it being retried.
        m_user = user;
        m_errorMessage.reset();
        // Must be set before diagnose() below, because diagnoseFailure() drops its result in any
        // other state.
        m_state = AuthState::connectionFailure;
        const qint64 lifetime = co_await secondsUntilStoredExpiry();
        if (!self) co_return true;
        // The token goes on ageing while the connection is down, so its refresh is scheduled just
        // as for a connected session.
        m_deps.connectionManager.scheduleTokenRefresh(lifetime);
        diagnose();
        co_return true;
    }
    co_await endSessionQuietly();
    co_return false;
}

// --- Ending ---------------------------------------------------------------------------------------

QCoro::Task<AuthProvider::SessionEnd> AuthProvider::endSession() {
    QPointer<AuthProvider> self(this);
    SessionEnd end;
    // A retry firing during the waits below could resume the very session that is being ended.
    m_resume.cancel();
    m_navigationState = AppNavigationState::initial();
    // Every piece of the user's state first, each even past a failure of another: a sign-out that
    // stops half-way leaves the next user looking at this one's data, or a session that the next
    // start resumes.
    const std::vector<SessionScope::Failure> failures = co_await m_deps.sessionScope.resetAll();
    if (!self) co_return end;
    // Only the first error is kept for the user. If three pieces fail, the text of the first is
    // reported, and the sign-out goes on regardless.
    if (!failures.empty()) end.firstFailure = failures.front().error;

    // A connection that is down (a start or sign-in that could not connect, an outage) is not
    // retried behind the goodbye; a live one carries the goodbye to the service first.
    if (m_deps.connectionManager.phase() != ConnectionPhase::connected) {
        co_await stopConnectionManager();
        if (!self) co_return end;
    }
    const Result<void> loggedOut = co_await m_deps.logout.execute();
    if (!self) co_return end;
    // A failed logout does not stop the ending. The message is handed to logout(), which shows it,
    // and the manager is still stopped below.
    if (loggedOut.isFailure()) {
        end.sessionKept = loggedOut.error().message();
        sessionsDebugLine(QStringLiteral("AuthProvider: clearing the session failed: ") + loggedOut.error().message());
    }
    // Does nothing if the manager was already stopped above, because m_managerHasSession is false
    // by then.
    co_await stopConnectionManager();
    if (!self) co_return end;
    // Again once the next frame is drawn, for state that a view closing now may still write.
    m_deps.clock.singleShot(0ms, this, [this] { spawn(m_deps.sessionScope.resetLate(), "AuthProvider late reset"); });
    co_return end;
}

QCoro::Task<> AuthProvider::stopConnectionManager() {
    if (!m_managerHasSession) co_return;
    // Cleared before the wait, so a second call that arrives during the disconnect returns at once
    // instead of disconnecting again.
    m_managerHasSession = false;
    try {
        co_await m_deps.connectionManager.disconnect();
    } catch (...) {
        // Only logged, so that a connection that will not close cannot keep the rest of the
        // sign-out from finishing.
        sessionsDebugLine(QStringLiteral("AuthProvider: disconnect failed: ") + currentErrorText(std::current_exception()));
    }
}

// Drops the failures that endSession() reports. The caller sets its own text, such as the reason
// why a new session was refused.
QCoro::Task<> AuthProvider::endSessionQuietly() { co_await endSession(); }

QCoro::Task<> AuthProvider::logout() {
    QPointer<AuthProvider> self(this);
    // Outdates a start-up check still in progress, so that its late answer cannot sign the user in
    // again.
    ++m_sessionGeneration;
    m_resume.resetBackoff();
    const SessionEnd end = co_await endSession();
    if (!self) co_return;
    // The user and the state are cleared only after the session has ended, so both can still be
    // read while the pieces are being emptied and the service is told.
    m_user.reset();
    m_justRegistered = false;
    m_hasPendingInvitations = false;
    m_isCheckingInvitations = false;
    m_state = AuthState::unauthenticated;
    m_diagnosedReason.reset();
    // A session left in storage matters most: that is what would sign the user in again.
    if (end.sessionKept) m_errorMessage = end.sessionKept;
    else if (end.firstFailure) m_errorMessage = QStringLiteral("Logout error: ") + *end.firstFailure;
    else m_errorMessage.reset();

    // Emitted after the members are cleared, so a handler that reads this provider finds no user
    // and the unauthenticated state.
    m_deps.bus.emit(AuthSessionClearedEvent());
    notifyListeners();
}

QCoro::Task<> AuthProvider::handleSessionInvalidated(std::optional<QString> bannerMessage) {
    // Stored before the sign-out, which leaves it alone, so it is ready when logout() notifies. A
    // missing or empty text keeps a banner that has not been read yet.
    if (bannerMessage && !bannerMessage->isEmpty()) m_sessionEndedBanner = bannerMessage;
    co_await logout();
}

} // namespace vintorra
