#include "data/datasources/websocket/space_frame_decoder.h"

#include "core/utils/json_reader.h"

namespace vintorra {

namespace {

const QString kCreated = QStringLiteral("space.created");
const QString kUpdated = QStringLiteral("space.updated");
const QString kAvatarVariantsReady = QStringLiteral("space.avatar_variants_ready");
const QString kMemberJoined = QStringLiteral("space.member_joined");
const QString kAllowInviteLinksUpdated = QStringLiteral("space.allow_invite_links.updated");

QString text(const QJsonObject &payload, const char *key) { return json::stringOr(payload, QLatin1StringView(key)); }

Space spaceWithId(const QJsonObject &payload) {
    Space space = Space::fromJson(payload);
    if (space.spaceId.isEmpty()) throw FrameDecodeError("no \"space_id\"");
    return space;
}

} // namespace

SpaceFrameDecoder::SpaceFrameDecoder(QObject *parent)
    : FrameDecoder(QStringLiteral("spaces"), {kCreated, kUpdated, kAvatarVariantsReady, kMemberJoined, kAllowInviteLinksUpdated},
                   parent) {}

void SpaceFrameDecoder::decode(const QString &type, const QJsonObject &frame) {
    const QJsonObject payload = payloadOf(frame);
    if (type == kCreated) {
        Q_EMIT spaceCreated(spaceWithId(payload));
    } else if (type == kUpdated) {
        Q_EMIT spaceUpdated(spaceWithId(payload));
    } else if (type == kAvatarVariantsReady) {
        Q_EMIT avatarVariantsReady(requireId(payload, QLatin1StringView("space_id")));
    } else if (type == kMemberJoined) {
        Q_EMIT memberJoined(SpaceMemberJoinedEvent(text(payload, "space_id"), text(payload, "request_id"),
                                                   text(payload, "join_type")));
    } else if (type == kAllowInviteLinksUpdated) {
        const bool allow = json::boolOr(payload, QLatin1StringView("allow_invite_links"), true);
        Q_EMIT allowInviteLinksUpdated(SpaceAllowInviteLinksUpdatedEvent(text(payload, "space_id"), allow));
    }
}

} // namespace vintorra
