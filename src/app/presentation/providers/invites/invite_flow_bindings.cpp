/*
 * Ties the invite join flow to the space list and the sign-in state. The selector holds no data of
 * its own and reads the spaces provider afresh on each call.
 */
#include "presentation/providers/invites/invite_flow_bindings.h"

#include "presentation/providers/auth_provider.h"
#include "presentation/providers/invites/space_invite_join_provider.h"
#include "presentation/providers/spaces_provider.h"

namespace vintorra {

bool SpacesProviderJoinedSelector::hasSpaces() const { return !m_spaces.spaces().isEmpty(); }

bool SpacesProviderJoinedSelector::isLoading() const { return m_spaces.isLoading(); }

QCoro::Task<> SpacesProviderJoinedSelector::loadSpaces() { return m_spaces.loadSpaces(); }

bool SpacesProviderJoinedSelector::contains(const QString &spaceId) const {
    const QList<Space> &spaces = m_spaces.spaces();
    return std::any_of(spaces.begin(), spaces.end(), [&](const Space &space) { return space.spaceId == spaceId; });
}

void SpacesProviderJoinedSelector::select(const QString &spaceId) { m_spaces.selectSpace(spaceId); }

QMetaObject::Connection feedInviteFlowAuthState(AuthProvider &auth, SpaceInviteJoinProvider &flow) {
    const auto sync = [&auth, &flow] {
        const AuthState state = auth.state();
        if (state != AuthState::authenticated && state != AuthState::unauthenticated) return;
        // Signed in with no user object yet counts as unverified.
        const bool verified = auth.user() && auth.user()->emailVerified;
        flow.updateAuthState(state == AuthState::authenticated, verified);
    };
    // The connection below reports only later changes, so a state settled before this call has to
    // be handed over here.
    sync();
    // With the flow as context object, Qt drops the connection when either object dies, so the
    // captured references are not used afterwards.
    return QObject::connect(&auth, &AuthProvider::changed, &flow, sync);
}

} // namespace vintorra
