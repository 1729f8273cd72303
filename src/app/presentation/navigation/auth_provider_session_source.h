/*
 * Lets code that knows only SessionStateSource read and steer the authentication provider. Calls
 * pass through to the provider, apart from the wait for an invitation, which runs a separate
 * callable.
 */
#pragma once

#include "presentation/navigation/session_state_source.h"

#include <functional>

namespace vintorra {

// A forward declaration is enough here because the class holds only a reference; the source file
// includes the full type.
class AuthProvider;

// The start screens' view of the authentication state holder.
class AuthProviderSessionSource final : public SessionStateSource {
    Q_OBJECT
public:
    // `waitForActivation` is the invitation-activation use case's execute.
    AuthProviderSessionSource(AuthProvider &auth, std::function<QCoro::Task<>()> waitForActivation,
                              QObject *parent = nullptr);

    SessionState state() const override;
    bool emailVerified() const override;
    bool waitsForVerification() const override;
    bool hasPendingInvitations() const override;
    bool isCheckingInvitations() const override;
    bool spacesLoaded() const override;
    void setSpacesLoaded(bool loaded) override;
    bool isWaitingForInvitationActivation() const override;
    void setWaitingForInvitationActivation(bool waiting) override;
    std::optional<QString> consumeSessionEndedBanner() override;
    std::optional<ConnectionFailureReason> connectionFailureReason() const override;
    std::optional<QDateTime> nextRetryAt() const override;
    void retryConnection() override;
    QCoro::Task<> waitForInvitationActivation() override;

private:
    // Not owned: the provider must outlive every call made through this object.
    AuthProvider &m_auth;
    // May be empty, in which case waitForInvitationActivation does not wait.
    std::function<QCoro::Task<>()> m_waitForActivation;
};

} // namespace vintorra
