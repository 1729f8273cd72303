#include "core/events/event_bus.h"

#include "core/exceptions/api_exception.h"

#include <QDebug>

#include <algorithm>

namespace vintorra {

Subscription::Subscription(Subscription &&other) noexcept
    : m_bus(std::move(other.m_bus)), m_slot(std::move(other.m_slot)) {
    other.m_bus = nullptr;
}

Subscription &Subscription::operator=(Subscription &&other) noexcept {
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
    m_slot->active = false;
    if (m_bus) m_bus->removeSlot(m_slot.get());
    m_slot.reset();
    m_bus = nullptr;
}

bool Subscription::isActive() const { return m_slot && m_slot->active; }

EventBus::EventBus() = default;
EventBus::~EventBus() {
    for (auto &slot : m_slots) slot->active = false;
}

EventBus &EventBus::instance() {
    static EventBus *bus = new EventBus;  // lives until the process ends
    return *bus;
}

Subscription EventBus::addSlot(std::shared_ptr<detail::EventSlot> slot) {
    m_slots.push_back(slot);
    return Subscription(this, std::move(slot));
}

void EventBus::removeSlot(const detail::EventSlot *slot) {
    std::erase_if(m_slots, [slot](const auto &s) { return s.get() == slot; });
}

void EventBus::emitShared(std::shared_ptr<const AppEvent> event) {
    if (!event) return;
    std::vector<std::weak_ptr<detail::EventSlot>> targets;
    targets.reserve(m_slots.size());
    for (const auto &slot : m_slots)
        if (slot->active && slot->matches(*event)) targets.emplace_back(slot);
    if (targets.empty()) return;
    // Queued calls to one receiver run in the order they were posted, which keeps emission order.
    QMetaObject::invokeMethod(
        this, [this, event = std::move(event), targets = std::move(targets)] { deliver(event, targets); },
        Qt::QueuedConnection);
}

void EventBus::deliver(const std::shared_ptr<const AppEvent> &event,
                       const std::vector<std::weak_ptr<detail::EventSlot>> &targets) {
    for (const auto &weak : targets) {
        const auto slot = weak.lock();
        if (!slot || !slot->active) continue;
        if (slot->hasContext && !slot->context) continue;
        try {
            slot->deliver(*event);
        } catch (const std::exception &e) {
            qWarning().noquote() << "EventBus: listener of" << event->className() << "failed:" << errorText(e);
        } catch (...) {
            qWarning().noquote() << "EventBus: listener of" << event->className() << "failed";
        }
    }
}

} // namespace vintorra
