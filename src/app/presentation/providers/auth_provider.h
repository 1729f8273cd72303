#pragma once

#include "core/events/event_bus.h"
#include "core/exceptions/result.h"
#include "core/utils/clock.h"
#include "domain/entities/account_delete_result.h"
#include "domain/entities/pending_invitation.h"
#include "domain/entities/user.h"
#include "domain/services/connection_manager.h"
#include "presentation/providers/app_navigation_state.h"
#include "presentation/providers/auth_state.h"
#include "presentation/providers/startup_session_resume.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace vintorra {

class AuthRepository;
class ConnectivityChecker;
class DeleteAccountUseCase;
class DeviceInfoService;
class GetCurrentUserProfileUseCase;
class HandleRegistrationFlowUseCase;
class LoginUseCase;
class LogoutUseCase;
class RefreshTokenUseCase;
class ResendVerificationUseCase;
class RestoreAccountUseCase;
class SessionScope;
class UpdateEmailUseCase;
class VerifyEmailUseCase;
class SessionEventDecoder;
struct ApiConfig;

// The observable state of authentication: resumes a stored session at start, signs users in,
// registers them, restores accounts pending deletion, signs them out (also when the connection
// manager decides the session has ended), and keeps the signed-in user every feature reads. It
// starts the session connection through the connection manager once a session exists.
//
// A session is never dropped for a failure that may heal, and never left running unseen: when the
// connection cannot be made the user either stays signed in on the connection-failure state, where
// the connection is retried on a back-off and as soon as the network returns, or is signed out
// completely. Every end of a session (the user's sign-out, the service's, a start or sign-in whose
// session cannot be kept) first empties the session scope, every piece even past failures, and a
// sign-out reports a session it could not remove.
//
// The parts: this file's class keeps the state and the account actions; auth_provider_sessions.cpp
// is how a session begins (one path for sign-in, registration and restore) and ends;
// StartupSessionResume is the start-up check of a stored session with its own retries.
class AuthProvider : public QObject, private StartupSessionResume::Session {
    Q_OBJECT
    Q_PROPERTY(QString state READ stateName NOTIFY changed)
    Q_PROPERTY(bool isAuthenticated READ isAuthenticated NOTIFY changed)
    Q_PROPERTY(QString userId READ userId NOTIFY changed)
    Q_PROPERTY(QString username READ username NOTIFY changed)
    Q_PROPERTY(QString displayName READ displayName NOTIFY changed)
    Q_PROPERTY(QString email READ email NOTIFY changed)
    Q_PROPERTY(bool emailVerified READ emailVerified NOTIFY changed)
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY changed)
    Q_PROPERTY(bool justRegistered READ justRegistered NOTIFY changed)
    Q_PROPERTY(bool hasPendingInvitations READ hasPendingInvitations NOTIFY changed)
    Q_PROPERTY(bool isCheckingInvitations READ isCheckingInvitations NOTIFY changed)
    Q_PROPERTY(bool showEmailVerification READ showEmailVerification NOTIFY changed)
    Q_PROPERTY(QString pendingDeletionEmail READ pendingDeletionEmailText NOTIFY changed)
public:
    using PendingInvitationsCheck = std::function<QCoro::Task<Result<QList<PendingInvitation>>>()>;

    struct Dependencies {
        LoginUseCase &login;
        HandleRegistrationFlowUseCase &registration;
        LogoutUseCase &logout;
        VerifyEmailUseCase &verifyEmail;
        UpdateEmailUseCase &updateEmail;
        ResendVerificationUseCase &resendVerification;
        DeleteAccountUseCase &deleteAccount;
        RestoreAccountUseCase &restoreAccount;
        RefreshTokenUseCase &refreshToken;
        GetCurrentUserProfileUseCase &currentUserProfile;
        AuthRepository &repository;
        SessionEventDecoder &sessionEvents;
        EventBus &bus;
        DeviceInfoService &deviceInfo;
        ConnectionManager &connectionManager;
        // Everything else that keeps the user's state; emptied before every session ends.
        SessionScope &sessionScope;
        const ApiConfig &config;
        Clock &clock;
        // The e-mail invitations waiting for the user (GetPendingInvitationsUseCase); none: no check.
        PendingInvitationsCheck pendingInvitations;
        // Tells "no internet" from "service unavailable" while a session cannot be resumed.
        ConnectivityChecker *connectivityChecker = nullptr;
    };

    explicit AuthProvider(Dependencies deps, QObject *parent = nullptr);
    ~AuthProvider() override;

    AuthState state() const { return m_state; }
    QString stateName() const { return authStateName(m_state); }
    bool isAuthenticated() const { return m_state == AuthState::authenticated; }
    const std::optional<User> &user() const { return m_user; }
    QString userId() const { return m_user ? m_user->userId : QString(); }
    QString username() const { return m_user ? m_user->username : QString(); }
    QString displayName() const { return m_user ? m_user->displayName() : QString(); }
    QString email() const { return m_user ? m_user->email : QString(); }
    bool emailVerified() const { return m_user && m_user->emailVerified; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    QString errorMessageText() const { return m_errorMessage.value_or(QString()); }
    bool justRegistered() const { return m_justRegistered; }
    bool hasPendingInvitations() const { return m_hasPendingInvitations; }
    bool isCheckingInvitations() const { return m_isCheckingInvitations; }
    bool showEmailVerification() const { return m_justRegistered && m_user && !m_user->emailVerified; }
    const std::optional<QString> &pendingDeletionEmail() const { return m_pendingDeletionEmail; }
    QString pendingDeletionEmailText() const { return m_pendingDeletionEmail.value_or(QString()); }
    const AppNavigationState &navigationState() const { return m_navigationState; }

    // Why the session cannot be resumed, and when the next automatic attempt is due; none while
    // nothing is known or scheduled.
    std::optional<ConnectionFailureReason> connectionFailureReason() const;
    std::optional<QDateTime> nextRetryAt() const;

    QCoro::Task<> login(QString email, QString password);
    QCoro::Task<> registerUser(QString username, QString email, QString password);
    // Whether the user is signed in afterwards (also when only the connection is still being made).
    QCoro::Task<bool> restoreAccount(QString email, QString password);
    QCoro::Task<> logout();
    QCoro::Task<> checkSavedToken();
    // The whole start-up check again (connection-failure screen, main screen on resume).
    Q_INVOKABLE void retryConnection();
    QCoro::Task<bool> verifyEmail(QString pinCode);
    QCoro::Task<bool> updateEmail(QString newEmail);
    QCoro::Task<bool> resendVerification();
    QCoro::Task<std::optional<AccountDeleteResult>> deleteAccount(QString password);
    Q_INVOKABLE void skipEmailVerification();
    Q_INVOKABLE void clearPendingDeletion();
    // The banner of the last forced sign-out, handed out once.
    std::optional<QString> consumeSessionEndedBanner();
    void updateNavigationState(const AppNavigationState &state);
    // The network's reachability as the system reports it: its return retries at once a session
    // that could not be resumed, instead of waiting for the next back-off step.
    void setNetworkAvailable(bool online);
    void dispose();

Q_SIGNALS:
    void changed();

private:
    void notifyListeners() { Q_EMIT changed(); }
    QCoro::Task<> handleSessionInvalidated(std::optional<QString> bannerMessage);
    void onPhase(ConnectionPhase phase);
    void onProfileUpdated(const User &updated);

    // --- The session's beginning and end (auth_provider_sessions.cpp) ---
    enum class SessionStart { signIn, registration, restore };
    // The one path of sign-in, registration and restore: the account request (`request`, built by
    // the caller), the connection, and what follows a connection per kind. Answers whether the user
    // is signed in afterwards (also when only the connection is still being made).
    QCoro::Task<bool> beginSession(SessionStart kind, QString email,
                                   std::function<QCoro::Task<Result<User>>()> request);
    // The account request failed, or gave no session: signed out with `error`.
    void refuseSession(SessionStart kind, QString error);
    // What a new session does once connected: the invitation check of a sign-in or registration.
    QCoro::Task<> afterConnected(SessionStart kind, User user);
    // A sign-in, registration or restore whose connection failed: keeps the new session on the
    // connection-failure state when the failure may heal, else ends it completely. Answers whether
    // the session was kept.
    QCoro::Task<bool> keepOrEndNewSession(std::exception_ptr error, const User &user);
    QCoro::Task<QList<PendingInvitation>> checkPendingInvitations(bool afterRegistration);
    struct SessionEnd {
        std::optional<QString> firstFailure;  // a piece of the user's state that could not be emptied
        std::optional<QString> sessionKept;   // the stored session could not be removed
    };
    // The one end of every session: empties the session scope, then ends the session at the
    // service and in storage and stops the connection manager.
    QCoro::Task<SessionEnd> endSession();
    // Takes the session from the connection manager, when it has one.
    QCoro::Task<> stopConnectionManager();

    // --- Shared by the beginnings and the start-up resume ---
    using ConnectAttempt = StartupSessionResume::ConnectAttempt;
    QCoro::Task<ConnectAttempt> connectSession(QString token) override;
    QCoro::Task<qint64> secondsUntilStoredExpiry() override;
    void completeAuthentication(qint64 lifetimeSeconds, const User &user, bool loadProfile = true);
    QCoro::Task<> loadFullProfile();
    // Ends a session that cannot be used, keeping the holder's own texts.
    QCoro::Task<> endSessionQuietly() override;
    QCoro::Task<> diagnoseFailure();

    // --- What the start-up resume does to this holder (StartupSessionResume::Session) ---
    quint64 beginCheck() override;
    bool isCurrent(quint64 generation) const override { return generation == m_sessionGeneration; }
    AuthState currentState() const override { return m_state; }
    void setState(AuthState state) override { m_state = state; }
    void setError(QString error) override { m_errorMessage = std::move(error); }
    void setSessionEndedBanner(QString banner) override { m_sessionEndedBanner = std::move(banner); }
    void resumed(qint64 lifetimeSeconds, const User &user) override { completeAuthentication(lifetimeSeconds, user); }
    bool managerHasSession() const override { return m_managerHasSession; }
    void diagnose() override;
    void notify() override { notifyListeners(); }

    // An e-mail or account action for the signed-in user: refuses without one, clears the error
    // text, and turns anything thrown into "<prefix><error>".
    template <typename T>
    QCoro::Task<T> runAccountAction(QString errorPrefix, T failed, std::function<QCoro::Task<T>(QString userId)> body);
    // Shows a failed use case's message; answers whether it failed.
    template <typename T, typename V>
    bool refuseOnFailure(const Result<V> &result);

    QString deviceName();
    QString userAgent();

    Dependencies m_deps;
    AuthState m_state = AuthState::initial;
    std::optional<User> m_user;
    std::optional<QString> m_errorMessage;
    bool m_justRegistered = false;
    bool m_hasPendingInvitations = false;
    bool m_isCheckingInvitations = false;
    std::optional<QString> m_pendingDeletionEmail;
    std::optional<QString> m_sessionEndedBanner;
    AppNavigationState m_navigationState = AppNavigationState::initial();

    // Whether the connection manager holds a session now (connect given, no disconnect since).
    bool m_managerHasSession = false;
    // Bumped by every operation that starts or ends a session, so work for an older one does nothing.
    quint64 m_sessionGeneration = 0;
    std::optional<ConnectionFailureReason> m_diagnosedReason;
    StartupSessionResume m_resume;

    Subscription m_invitationsActivatedSub;
    Subscription m_registrationCompletedSub;
    Subscription m_profileUpdatedSub;
    QMetaObject::Connection m_phaseConnection;
    QMetaObject::Connection m_serverErrorsConnection;
};

} // namespace vintorra
