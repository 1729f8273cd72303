#pragma once

#include "domain/entities/pending_invitation.h"
#include "domain/entities/space_invite_link.h"
#include "domain/entities/space_invite_outcomes.h"
#include "domain/entities/space_join_request.h"

#include <QList>
#include <QStringList>

#include <optional>

#include <qcoro/qcorotask.h>

namespace vintorra {

// What "space.invite_link.generate" creates. A label that is blank after trimming is not sent.
struct InviteLinkSettings {
    QString spaceId;
    qint64 ttlMinutes = 0;  // 0: no expiry
    bool requireApproval = true;
    QStringList tagIds;
    qint64 maxUses = 0;  // 0: no limit
    bool isDefault = false;
    std::optional<QString> label;
};

// What "space.invite_link.update" changes; only the given values are sent.
struct InviteLinkChange {
    QString spaceId;
    QString linkId;
    std::optional<bool> requireApproval;
    std::optional<QStringList> tagIds;
    std::optional<bool> enabled;
};

// The invite and join-request requests of the service, and the invite preview over HTTP.
// Implementations throw kinds of ApiException; a failure the service names keeps its code as the
// exception's message, which the holders compare.
class SpaceInviteRepository {
public:
    virtual ~SpaceInviteRepository() = default;

    virtual QCoro::Task<QList<PendingInvitation>> getPendingInvitations() = 0;
    // The service's status ("instant_join", else "pending").
    virtual QCoro::Task<QString> inviteMember(QString spaceId, QString email) = 0;
    virtual QCoro::Task<QList<SpaceInviteLink>> listInviteLinks(QString spaceId, QString status, qint64 limit) = 0;
    virtual QCoro::Task<GenerateSpaceInviteLinkResult> generateInviteLink(InviteLinkSettings settings) = 0;
    // The changed link; none when the reply lacks it (the caller applies what it sent).
    virtual QCoro::Task<std::optional<SpaceInviteLink>> revokeInviteLink(QString spaceId, QString linkId) = 0;
    virtual QCoro::Task<std::optional<SpaceInviteLink>> updateInviteLink(InviteLinkChange change) = 0;
    // The value the service confirms (the one sent when the reply has none).
    virtual QCoro::Task<bool> updateAllowInviteLinks(QString spaceId, bool allow) = 0;
    virtual QCoro::Task<SpaceJoinRequestsPage> listJoinRequests(QString spaceId, QString status, qint64 limit,
                                                                std::optional<QString> cursor) = 0;
    // The decided request; none when the reply lacks it.
    virtual QCoro::Task<std::optional<SpaceJoinRequest>> approveJoinRequest(QString spaceId, QString requestId) = 0;
    virtual QCoro::Task<std::optional<SpaceJoinRequest>> rejectJoinRequest(QString spaceId, QString requestId) = 0;
    virtual QCoro::Task<BulkApproveJoinRequestsResult> bulkApproveJoinRequests(QString spaceId, QStringList requestIds) = 0;
    virtual QCoro::Task<SpaceInviteJoinResult> joinInviteLink(QString token) = 0;
    virtual QCoro::Task<SpaceInviteJoinResult> requestInviteJoin(QString token) = 0;
    virtual QCoro::Task<std::optional<SpaceJoinRequest>> cancelInviteJoinRequest(QString requestId) = 0;
    virtual QCoro::Task<SpaceInvitePreview> previewInviteLink(QString token) = 0;
};

} // namespace vintorra
