#pragma once

#include <QList>
#include <QMetaObject>
#include <QString>

namespace vintorra {

class EventBus;
class InvitationFrameDecoder;
struct Space;
class SpaceAllowInviteLinksUpdatedEvent;
class SpaceFrameDecoder;
class SpacesProvider;

// Applies the decoded space and invitation frames to the space list and publishes the typed
// application events other features react to. Frames come one at a time in arrival order; the
// decoders have already dropped (and logged) any frame they could not read.
class SpaceEventDispatcher {
public:
    // Listens for as long as `provider` lives, or until `stop`.
    SpaceEventDispatcher(SpacesProvider &provider, EventBus &bus, SpaceFrameDecoder &spaces,
                         InvitationFrameDecoder &invitations);

    void stop();

private:
    void onSpaceCreated(const Space &space);
    void onAllowInviteLinksUpdated(const SpaceAllowInviteLinksUpdatedEvent &event);

    SpacesProvider &m_provider;
    EventBus &m_bus;
    QList<QMetaObject::Connection> m_connections;
};

} // namespace vintorra
