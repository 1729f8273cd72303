#pragma once

#include "core/events/app_event.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace vintorra {

class EventBus;

namespace detail {
struct EventSlot {
    bool (*matches)(const AppEvent &) = nullptr;
    std::function<void(const AppEvent &)> deliver;
    QPointer<QObject> context;
    bool hasContext = false;
    bool active = true;
};
} // namespace detail

// Handle of one listener on the bus. Move-only; releasing it (or calling cancel) stops delivery,
// also of events already emitted but not yet delivered.
class Subscription {
public:
    Subscription() = default;
    Subscription(Subscription &&other) noexcept;
    Subscription &operator=(Subscription &&other) noexcept;
    Subscription(const Subscription &) = delete;
    Subscription &operator=(const Subscription &) = delete;
    ~Subscription() { cancel(); }

    void cancel();
    bool isActive() const;

private:
    friend class EventBus;
    Subscription(EventBus *bus, std::shared_ptr<detail::EventSlot> slot) : m_bus(bus), m_slot(std::move(slot)) {}
    QPointer<EventBus> m_bus;
    std::shared_ptr<detail::EventSlot> m_slot;
};

// One process-wide broadcast of typed application events.
//
// `emit` only queues: every listener gets the event in a later turn of the event loop, in emission
// order, so a publisher never runs listener code inside its own call. The listeners an event goes
// to are those subscribed when it is emitted (a subscription made afterwards never sees it) and
// still subscribed when it is delivered. Nothing is replayed.
class EventBus : public QObject {
    Q_OBJECT
public:
    EventBus();
    ~EventBus() override;

    static EventBus &instance();

    template <typename T>
    void emit(T event) {
        static_assert(std::is_base_of_v<AppEvent, T>);
        emitShared(std::make_shared<const T>(std::move(event)));
    }
    void emitShared(std::shared_ptr<const AppEvent> event);

    // Events of class T (or a subclass). With a context, delivery also stops when it is destroyed.
    template <typename T>
    [[nodiscard]] Subscription on(QObject *context, std::function<void(const T &)> listener) {
        static_assert(std::is_base_of_v<AppEvent, T>);
        auto slot = std::make_shared<detail::EventSlot>();
        slot->matches = [](const AppEvent &event) {
            if constexpr (std::is_same_v<T, AppEvent>) return true;
            else return dynamic_cast<const T *>(&event) != nullptr;
        };
        slot->deliver = [listener = std::move(listener)](const AppEvent &event) {
            listener(static_cast<const T &>(event));
        };
        slot->context = context;
        slot->hasContext = context != nullptr;
        return addSlot(std::move(slot));
    }
    template <typename T>
    [[nodiscard]] Subscription on(std::function<void(const T &)> listener) {
        return on<T>(nullptr, std::move(listener));
    }

    // Every event, whatever its class.
    [[nodiscard]] Subscription events(QObject *context, std::function<void(const AppEvent &)> listener) {
        return on<AppEvent>(context, std::move(listener));
    }

    int listenerCount() const { return static_cast<int>(m_slots.size()); }

private:
    friend class Subscription;
    using Targets = std::vector<std::weak_ptr<detail::EventSlot>>;
    struct Queued {
        std::shared_ptr<const AppEvent> event;
        std::shared_ptr<const Targets> targets;  // the listeners at the time of the emit
    };

    Subscription addSlot(std::shared_ptr<detail::EventSlot> slot);
    void removeSlot(const detail::EventSlot *slot);
    std::shared_ptr<const Targets> targetsFor(const AppEvent &event);
    void drain();

    std::vector<std::shared_ptr<detail::EventSlot>> m_slots;
    // Listeners per concrete event class, worked out on the first emit of that class and dropped
    // whenever a listener comes or goes. The lists are never changed once made, so a queued event
    // can share its list instead of copying it.
    std::unordered_map<std::type_index, std::shared_ptr<const Targets>> m_targetCache;
    // Emitted, not yet delivered; one queued call delivers everything emitted before it ran.
    std::vector<Queued> m_queue;
    bool m_drainPosted = false;
};

} // namespace vintorra
