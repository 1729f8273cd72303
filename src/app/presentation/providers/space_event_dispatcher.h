#pragma once

#include <QJsonObject>
#include <QString>

namespace vintorra {

class EventBus;
class SpacesProvider;

// Turns the service's space frames into changes of the space list and typed application events.
// Frames are handled one at a time in arrival order. A frame that cannot be read is dropped without
// a change or an event, and the failure is logged; later frames are handled as usual.
class SpaceEventDispatcher {
public:
    SpaceEventDispatcher(SpacesProvider &provider, EventBus &bus) : m_provider(provider), m_bus(bus) {}

    // Never throws.
    void handle(const QJsonObject &frame);

private:
    void dispatch(const QString &type, const QJsonObject &payload);
    void onSpaceCreated(const QJsonObject &payload);
    void onAllowInviteLinksUpdated(const QJsonObject &payload);

    SpacesProvider &m_provider;
    EventBus &m_bus;
};

} // namespace vintorra
