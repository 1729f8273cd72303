#pragma once

#include "core/events/event_bus.h"

#include <QStringList>

namespace vintorra::testing {

// Records every event published on a bus, by class name and text form. Delivery is queued, so a
// test pumps events (or spins the loop) before it looks.
class EventRecorder {
public:
    explicit EventRecorder(EventBus &bus)
        : m_subscription(bus.events(nullptr, [this](const AppEvent &event) {
              m_names << event.className();
              m_texts << event.toString();
          })) {}

    const QStringList &names() const { return m_names; }
    const QStringList &texts() const { return m_texts; }
    int count(const QString &className) const { return static_cast<int>(m_names.count(className)); }
    void clear() {
        m_names.clear();
        m_texts.clear();
    }

private:
    QStringList m_names;
    QStringList m_texts;
    Subscription m_subscription;
};

} // namespace vintorra::testing
