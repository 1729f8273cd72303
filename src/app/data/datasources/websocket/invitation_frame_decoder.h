#pragma once

#include "data/datasources/websocket/frame_decoder.h"
#include "domain/events/space_events.h"
#include "domain/services/invitation_activation_feed.h"

namespace vintorra {

// The frames of invitations into spaces: e-mail invitations accepted or received, invite links
// created, changed, used or revoked, and join requests with their answers. Also the feed the
// account flows wait on for accepted invitations.
class InvitationFrameDecoder final : public FrameDecoder, public InvitationActivationFeed {
    Q_OBJECT
public:
    explicit InvitationFrameDecoder(QObject *parent = nullptr);

    void decode(const QString &type, const QJsonObject &frame) override;
    QMetaObject::Connection onActivation(QObject *context, Listener listener) override;

Q_SIGNALS:
    // "accepted_count" absent reads as 0, "space_ids" absent as none.
    void invitationsActivated(const vintorra::InvitationsActivatedEvent &event);
    void invitationReceived(const vintorra::SpaceInvitationReceivedEvent &event);
    // The link is the payload's "link" object, or the payload itself.
    void inviteLinkCreated(const vintorra::SpaceInviteLinkCreatedEvent &event);
    void inviteLinkUpdated(const vintorra::SpaceInviteLinkUpdatedEvent &event);
    void inviteLinkUsed(const vintorra::SpaceInviteLinkUsedEvent &event);
    void inviteLinkRevoked(const vintorra::SpaceInviteLinkRevokedEvent &event);
    // The name is "display_name", else "user_display_name".
    void joinRequested(const vintorra::SpaceJoinRequestedEvent &event);
    void joinApproved(const vintorra::SpaceJoinApprovedEvent &event);
    void joinRejected(const vintorra::SpaceJoinRejectedEvent &event);
};

} // namespace vintorra
