/*
 * Carries events from an emit to its listeners in two stages. An emit looks up the listeners for
 * the event's concrete class, queues the event with that list and posts one drain call to the
 * event loop. The drain later walks the queue in order and calls each listener that still counts.
 * A slot is shared by the bus list and its Subscription, while queued lists hold it weakly, so
 * cancelling also stops events already queued.
 */
#include "core/events/event_bus.h"

#include "core/exceptions/api_exception.h"

#include <QDebug>

#include <algorithm>

namespace vintorra {

// Moving empties the source's slot, so the source's destructor cancels nothing and the listener
// stays on.
Subscription::Subscription(Subscription &&other) noexcept
    : m_bus(std::move(other.m_bus)), m_slot(std::move(other.m_slot)) {
    other.m_bus = nullptr;
}

Subscription &Subscription::operator=(Subscription &&other) noexcept {
    // Without this check, self-assignment would cancel the very subscription it should keep.
    if (this != &other) {
        cancel();
        m_bus = std::move(other.m_bus);
        m_slot = std::move(other.m_slot);
        other.m_bus = nullptr;
    }
    return *this;
}

void Subscription::cancel() {
    if (!m_slot) return;
    // Cleared first because drain may hold this slot locked and checks the flag before delivering.
    m_slot->active = false;
    if (m_bus) m_bus->removeSlot(m_slot.get());
    m_slot.reset();
    m_bus = nullptr;
}

bool Subscription::isActive() const { return m_slot && m_slot->active; }

EventBus::EventBus() = default;
// Handles may outlive the bus; the flag makes them report inactive.
EventBus::~EventBus() {
    for (auto &slot : m_slots) slot->active = false;
}

EventBus &EventBus::instance() {
    static EventBus *bus = new EventBus;  // lives until the process ends
    return *bus;
}

Subscription EventBus::addSlot(std::shared_ptr<detail::EventSlot> slot) {
    m_slots.push_back(slot);
    // Cached lists, including cached "no listeners" entries, would miss the new slot.
    m_targetCache.clear();
    return Subscription(this, std::move(slot));
}

void EventBus::removeSlot(const detail::EventSlot *slot) {
    std::erase_if(m_slots, [slot](const auto &s) { return s.get() == slot; });
    m_targetCache.clear();
}

std::shared_ptr<const EventBus::Targets> EventBus::targetsFor(const AppEvent &event) {
    // The key is the dynamic class, so one lookup serves later events of that class; matching
    // depends on class alone.
    const std::type_index type(typeid(event));
    if (auto it = m_targetCache.find(type); it != m_targetCache.end()) return it->second;
    auto targets = std::make_shared<Targets>();
    for (const auto &slot : m_slots)
        if (slot->active && slot->matches(event)) targets->emplace_back(slot);
    std::shared_ptr<const Targets> shared = targets->empty() ? nullptr : std::move(targets);
    m_targetCache.emplace(type, shared);
    return shared;
}

void EventBus::emitShared(std::shared_ptr<const AppEvent> event) {
    if (!event) return;
    auto targets = targetsFor(*event);
    if (!targets) return;  // nobody listens: the event is lost, as it would be on delivery
    m_queue.push_back({std::move(event), std::move(targets)});
    // Three emits in one turn post one drain, which delivers all three.
    if (m_drainPosted) return;
    m_drainPosted = true;
    QMetaObject::invokeMethod(this, [this] { drain(); }, Qt::QueuedConnection);
}

void EventBus::drain() {
    // Only what was emitted before this turn; events emitted by listeners now go to a later turn.
    m_drainPosted = false;
    // Taken out whole, since a listener that emits appends to m_queue during this loop.
    const std::vector<Queued> batch = std::exchange(m_queue, {});
    for (const Queued &queued : batch) {
        for (const auto &weak : *queued.targets) {
            const auto slot = weak.lock();
            if (!slot || !slot->active) continue;
            // Tells a destroyed context from a listener registered without one.
            if (slot->hasContext && !slot->context) continue;
            try {
                slot->deliver(*queued.event);
            } catch (const std::exception &e) {
                qWarning().noquote() << "EventBus: listener of" << queued.event->className() << "failed:" << errorText(e);
            } catch (...) {
                qWarning().noquote() << "EventBus: listener of" << queued.event->className() << "failed";
            }
        }
    }
}

} // namespace vintorra
