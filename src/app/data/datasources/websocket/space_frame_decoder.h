#pragma once

#include "data/datasources/websocket/frame_decoder.h"
#include "domain/entities/space.h"
#include "domain/events/space_events.h"

namespace vintorra {

// The frames that change the space list: a space created, changed, given its picture variants, a
// member joined, invite links allowed or not.
class SpaceFrameDecoder final : public FrameDecoder {
    Q_OBJECT
public:
    explicit SpaceFrameDecoder(QObject *parent = nullptr);

    void decode(const QString &type, const QJsonObject &frame) override;

Q_SIGNALS:
    // A space record with its id ("space.created", "space.updated").
    void spaceCreated(const vintorra::Space &space);
    void spaceUpdated(const vintorra::Space &space);
    void avatarVariantsReady(const QString &spaceId);
    void memberJoined(const vintorra::SpaceMemberJoinedEvent &event);
    // "allow_invite_links" absent or null reads as allowed.
    void allowInviteLinksUpdated(const vintorra::SpaceAllowInviteLinksUpdatedEvent &event);
};

} // namespace vintorra
