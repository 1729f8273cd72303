/*
 * Turns the frames about joining spaces into typed events, one signal for each frame type. The
 * same object serves as the activation feed: a listener registered through onActivation hangs on
 * the very signal that decode emits for accepted invitations, so both kinds of subscriber hear the
 * same event. The helpers at the top read the payload leniently, and decode itself does not check
 * that ids are present.
 */
#include "data/datasources/websocket/invitation_frame_decoder.h"

#include "core/utils/json_reader.h"
#include "domain/entities/json_text.h"

namespace vintorra {

namespace {

// Each name is spelled once and used both for the claim in the constructor and for the comparison
// in decode, so the two cannot differ by a typo.
const QString kAccepted = QStringLiteral("space.invitations_accepted");
const QString kReceived = QStringLiteral("space.invitation_received");
const QString kLinkCreated = QStringLiteral("space.invite_link.created");
const QString kLinkUpdated = QStringLiteral("space.invite_link.updated");
const QString kLinkUsed = QStringLiteral("space.invite_link.used");
const QString kLinkRevoked = QStringLiteral("space.invite_link.revoked");
const QString kJoinRequested = QStringLiteral("space.join_requested");
const QString kJoinApproved = QStringLiteral("space.join_approved");
const QString kJoinRejected = QStringLiteral("space.join_rejected");

// A missing key reads as empty text, so an event can reach its listeners with an empty id; they
// have to allow for that.
QString invitationText(const QJsonObject &payload, const char *key) { return json::stringOr(payload, QLatin1StringView(key)); }

// A "link" that is null or of another kind does not fail here: the payload is then read as the
// link.
SpaceInviteLink linkOf(const QJsonObject &payload) {
    const QJsonValue nested = payload.value(QLatin1StringView("link"));
    return SpaceInviteLink::fromJson(nested.isObject() ? nested.toObject() : payload);
}

} // namespace

// A type must stand in this list and have a branch in decode. Listed only, its frames are claimed
// but give no signal; with a branch only, the router does not hand them over.
InvitationFrameDecoder::InvitationFrameDecoder(QObject *parent)
    : FrameDecoder(QStringLiteral("invitations"),
                   {kAccepted, kReceived, kLinkCreated, kLinkUpdated, kLinkUsed, kLinkRevoked, kJoinRequested,
                    kJoinApproved, kJoinRejected},
                   parent) {}

// The context bounds the listener's life: Qt drops the connection when that object is destroyed,
// and the returned handle lets the caller end it sooner.
QMetaObject::Connection InvitationFrameDecoder::onActivation(QObject *context, Listener listener) {
    return connect(this, &InvitationFrameDecoder::invitationsActivated, context, std::move(listener));
}

void InvitationFrameDecoder::decode(const QString &type, const QJsonObject &frame) {
    const QJsonObject payload = payloadOf(frame);
    if (type == kAccepted) {
        // Count and ids are read independently and not compared: a payload with "accepted_count" 2
        // and no "space_ids" gives a count of 2 with an empty list.
        Q_EMIT invitationsActivated(InvitationsActivatedEvent(json::intOr(payload, QLatin1StringView("accepted_count")),
                                                              json::textList(payload, QLatin1StringView("space_ids"))));
    } else if (type == kReceived) {
        Q_EMIT invitationReceived(
            SpaceInvitationReceivedEvent(invitationText(payload, "space_id"), invitationText(payload, "inviter_id"), invitationText(payload, "space_name")));
    } else if (type == kLinkCreated) {
        Q_EMIT inviteLinkCreated(SpaceInviteLinkCreatedEvent(linkOf(payload)));
    } else if (type == kLinkUpdated) {
        Q_EMIT inviteLinkUpdated(SpaceInviteLinkUpdatedEvent(linkOf(payload)));
    } else if (type == kLinkUsed) {
        Q_EMIT inviteLinkUsed(
            SpaceInviteLinkUsedEvent(invitationText(payload, "space_id"), invitationText(payload, "link_id"), invitationText(payload, "request_id")));
    } else if (type == kLinkRevoked) {
        Q_EMIT inviteLinkRevoked(SpaceInviteLinkRevokedEvent(invitationText(payload, "space_id"), invitationText(payload, "link_id")));
    } else if (type == kJoinRequested) {
        // The older of the two outcomes is not merged: "user_display_name" is read only when
        // optString gives no value for "display_name".
        const std::optional<QString> displayName = json::optString(payload, QLatin1StringView("display_name"));
        const QString name = displayName ? *displayName : invitationText(payload, "user_display_name");
        Q_EMIT joinRequested(SpaceJoinRequestedEvent(invitationText(payload, "space_id"), invitationText(payload, "link_id"),
                                                     invitationText(payload, "request_id"), invitationText(payload, "user_id"), name));
    } else if (type == kJoinApproved) {
        Q_EMIT joinApproved(SpaceJoinApprovedEvent(invitationText(payload, "space_id"), invitationText(payload, "request_id")));
    } else if (type == kJoinRejected) {
        Q_EMIT joinRejected(SpaceJoinRejectedEvent(invitationText(payload, "space_id"), invitationText(payload, "request_id"),
                                                   invitationText(payload, "reason"), invitationText(payload, "reason_code")));
    }
}

} // namespace vintorra
