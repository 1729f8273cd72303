#pragma once

#include <QString>

namespace vintorra {

// Where the invite-link join flow stands; only the flow's holder moves between them.
enum class SpaceInviteJoinState {
    idle,
    loadingPreview,
    previewReady,
    authRequired,
    emailVerificationRequired,
    redeeming,
    pendingApproval,
    joined,
    rejected,
    invalidLink,
    error,
};

// The state's name ("pendingApproval").
QString spaceInviteJoinStateName(SpaceInviteJoinState state);
// "SpaceInviteJoinState.<name>"
inline QString toString(SpaceInviteJoinState state) {
    return QStringLiteral("SpaceInviteJoinState.") + spaceInviteJoinStateName(state);
}

} // namespace vintorra
