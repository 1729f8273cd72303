#include "domain/entities/space_invite_join_state.h"

namespace vintorra {

QString spaceInviteJoinStateName(SpaceInviteJoinState state) {
    switch (state) {
    case SpaceInviteJoinState::idle: return QStringLiteral("idle");
    case SpaceInviteJoinState::loadingPreview: return QStringLiteral("loadingPreview");
    case SpaceInviteJoinState::previewReady: return QStringLiteral("previewReady");
    case SpaceInviteJoinState::authRequired: return QStringLiteral("authRequired");
    case SpaceInviteJoinState::emailVerificationRequired: return QStringLiteral("emailVerificationRequired");
    case SpaceInviteJoinState::redeeming: return QStringLiteral("redeeming");
    case SpaceInviteJoinState::pendingApproval: return QStringLiteral("pendingApproval");
    case SpaceInviteJoinState::joined: return QStringLiteral("joined");
    case SpaceInviteJoinState::rejected: return QStringLiteral("rejected");
    case SpaceInviteJoinState::invalidLink: return QStringLiteral("invalidLink");
    case SpaceInviteJoinState::error: return QStringLiteral("error");
    }
    return QString();
}

} // namespace vintorra
