/*
 * Maps each space frame type to one signal. decode picks the branch by comparing the type with the
 * same constants the constructor hands to the base, so a new type needs both a list entry and a
 * branch; a type without a branch ends silently.
 */
#include "data/datasources/websocket/space_frame_decoder.h"

#include "core/utils/json_reader.h"

namespace vintorra {

namespace {

const QString kSpaceCreated = QStringLiteral("space.created");
const QString kSpaceUpdated = QStringLiteral("space.updated");
const QString kAvatarVariantsReady = QStringLiteral("space.avatar_variants_ready");
const QString kMemberJoined = QStringLiteral("space.member_joined");
const QString kAllowInviteLinksUpdated = QStringLiteral("space.allow_invite_links.updated");

QString spaceText(const QJsonObject &payload, const char *key) { return json::stringOr(payload, QLatin1StringView(key)); }

// Throws while the signal's argument is still being built, so a record without an id never reaches
// spaceCreated or spaceUpdated.
Space spaceWithId(const QJsonObject &payload) {
    Space space = Space::fromJson(payload);
    if (space.spaceId.isEmpty()) throw FrameDecodeError("no \"space_id\"");
    return space;
}

} // namespace

SpaceFrameDecoder::SpaceFrameDecoder(QObject *parent)
    : FrameDecoder(QStringLiteral("spaces"), {kSpaceCreated, kSpaceUpdated, kAvatarVariantsReady, kMemberJoined, kAllowInviteLinksUpdated},
                   parent) {}

void SpaceFrameDecoder::decode(const QString &type, const QJsonObject &frame) {
    const QJsonObject payload = payloadOf(frame);
    if (type == kSpaceCreated) {
        Q_EMIT spaceCreated(spaceWithId(payload));
    } else if (type == kSpaceUpdated) {
        Q_EMIT spaceUpdated(spaceWithId(payload));
    } else if (type == kAvatarVariantsReady) {
        Q_EMIT avatarVariantsReady(requireId(payload, QLatin1StringView("space_id")));
    } else if (type == kMemberJoined) {
        // Unlike the branches above, this one does not insist on a space id: the texts are read
        // with stringOr and the event goes out even when the id is missing.
        Q_EMIT memberJoined(SpaceMemberJoinedEvent(spaceText(payload, "space_id"), spaceText(payload, "request_id"),
                                                   spaceText(payload, "join_type")));
    } else if (type == kAllowInviteLinksUpdated) {
        const bool allow = json::boolOr(payload, QLatin1StringView("allow_invite_links"), true);
        Q_EMIT allowInviteLinksUpdated(SpaceAllowInviteLinksUpdatedEvent(spaceText(payload, "space_id"), allow));
    }
}

} // namespace vintorra
