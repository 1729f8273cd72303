/*
 * Adapts AuthProvider to the session interface that navigation works with. No session value is
 * cached: each query asks the provider afresh, and the provider's changed signal is passed on as
 * this object's own, so listeners know when to read again. The two setters write back through the
 * provider's navigation state. Waiting for an invitation's activation is left to a callable handed
 * over at construction.
 */
#include "presentation/navigation/auth_provider_session_source.h"

#include "presentation/providers/auth_provider.h"

namespace vintorra {

AuthProviderSessionSource::AuthProviderSessionSource(AuthProvider &auth, std::function<QCoro::Task<>()> waitForActivation,
                                                     QObject *parent)
    : SessionStateSource(parent), m_auth(auth), m_waitForActivation(std::move(waitForActivation)) {
    // Connects signal to signal; Qt drops the connection when either object is destroyed.
    QObject::connect(&auth, &AuthProvider::changed, this, &SessionStateSource::changed);
}

SessionState AuthProviderSessionSource::state() const {
    // There is no default label, so compilers that check enum switches can point out an AuthState
    // added later. The return after the switch covers a value that matches no case.
    switch (m_auth.state()) {
    case AuthState::initial: return SessionState::Initial;
    case AuthState::checking: return SessionState::Checking;
    case AuthState::authenticating: return SessionState::Authenticating;
    case AuthState::authenticated: return SessionState::Authenticated;
    case AuthState::unauthenticated: return SessionState::Unauthenticated;
    case AuthState::connectionFailure: return SessionState::ConnectionFailure;
    }
    return SessionState::Initial;
}

bool AuthProviderSessionSource::emailVerified() const { return m_auth.emailVerified(); }
bool AuthProviderSessionSource::waitsForVerification() const { return m_auth.showEmailVerification(); }
bool AuthProviderSessionSource::hasPendingInvitations() const { return m_auth.hasPendingInvitations(); }
bool AuthProviderSessionSource::isCheckingInvitations() const { return m_auth.isCheckingInvitations(); }
bool AuthProviderSessionSource::spacesLoaded() const { return m_auth.navigationState().spacesLoaded; }

void AuthProviderSessionSource::setSpacesLoaded(bool loaded) {
    // The new state is derived from the provider's current one, naming only this flag as the
    // change, and is then handed back as a whole.
    m_auth.updateNavigationState(m_auth.navigationState().copyWith({.spacesLoaded = loaded}));
}

bool AuthProviderSessionSource::isWaitingForInvitationActivation() const {
    return m_auth.navigationState().isWaitingForInvitationActivation;
}

void AuthProviderSessionSource::setWaitingForInvitationActivation(bool waiting) {
    m_auth.updateNavigationState(m_auth.navigationState().copyWith({.isWaitingForInvitationActivation = waiting}));
}

std::optional<QString> AuthProviderSessionSource::consumeSessionEndedBanner() { return m_auth.consumeSessionEndedBanner(); }
std::optional<ConnectionFailureReason> AuthProviderSessionSource::connectionFailureReason() const {
    return m_auth.connectionFailureReason();
}
std::optional<QDateTime> AuthProviderSessionSource::nextRetryAt() const { return m_auth.nextRetryAt(); }
void AuthProviderSessionSource::retryConnection() { m_auth.retryConnection(); }

QCoro::Task<> AuthProviderSessionSource::waitForInvitationActivation() {
    // Calling an empty std::function would throw, so without a callable the task simply completes
    // at once.
    if (m_waitForActivation) co_await m_waitForActivation();
}

} // namespace vintorra
