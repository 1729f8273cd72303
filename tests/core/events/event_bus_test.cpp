/*
 * Pins down when and to whom the event bus delivers: emit only queues, and listeners run later,
 * when the test drives the Qt event queue. Most tests subscribe, keep the returned Subscription in
 * a local, emit, then pump and look at what was heard. That handle decides how long a listener
 * lives, so dropping or cancelling it between emit and pump is how the tests reach events that are
 * queued but not yet delivered. The listeners write to test locals by reference, so pumping has to
 * happen while those locals are in scope.
 */
#include "domain/events/app_events.h"
#include "core/events/event_bus.h"

#include "async_helpers.h"
#include "log_capture.h"

#include <gtest/gtest.h>

using namespace vintorra;
using vintorra::testing::LogCapture;
using vintorra::testing::pumpEvents;
using namespace std::chrono_literals;

namespace {

// A subclass, to show that a listener of a class also hears its subclasses.
class SpecialReconnectingEvent : public WebSocketReconnectingEvent {
    VINTORRA_APP_EVENT(SpecialReconnectingEvent)
public:
    // The 9 comes back as the attempt number in the filter test, where it tells this event from
    // the plain one with attempt 1.
    SpecialReconnectingEvent() : WebSocketReconnectingEvent(9, 9) {}
};

} // namespace

TEST(EventBus, DeliversAfterTheEmittingCallInEmissionOrder) {
    EventBus bus;
    QStringList heard;
    // events() filters by no class, unlike on<T>(), so three different classes reach this one
    // listener.
    auto sub = bus.events(nullptr, [&](const AppEvent &e) { heard << e.className(); });
    bus.emit(WebSocketConnectedEvent(false));
    bus.emit(WebSocketDisconnectedEvent());
    bus.emit(SeqGapDetectedEvent());
    EXPECT_TRUE(heard.isEmpty());  // nothing runs inside emit
    pumpEvents();
    EXPECT_EQ(heard, (QStringList{"WebSocketConnectedEvent", "WebSocketDisconnectedEvent", "SeqGapDetectedEvent"}));
}

TEST(EventBus, FiltersByClassIncludingSubclasses) {
    EventBus bus;
    QList<qint64> attempts;
    int connected = 0;
    auto reconnecting = bus.on<WebSocketReconnectingEvent>([&](const WebSocketReconnectingEvent &e) { attempts << e.attempt; });
    // A reconnect adds 10 and a first connect 1, so the total shows the flag that arrived as well
    // as the delivery.
    auto connects = bus.on<WebSocketConnectedEvent>([&](const WebSocketConnectedEvent &e) { connected += e.isReconnected ? 10 : 1; });
    bus.emit(WebSocketReconnectingEvent(1, 10));
    bus.emit(WebSocketDisconnectedEvent());
    bus.emit(SpecialReconnectingEvent());
    bus.emit(WebSocketConnectedEvent(true, 5s));
    pumpEvents();
    // Four events go out; the base event gives 1, the subclass gives 9, and the other two never
    // reach this listener.
    EXPECT_EQ(attempts, (QList<qint64>{1, 9}));
    EXPECT_EQ(connected, 10);
}

TEST(EventBus, NoReplayAndSnapshotAtEmit) {
    EventBus bus;
    int early = 0, late = 0;
    auto first = bus.on<SeqGapDetectedEvent>([&](const SeqGapDetectedEvent &) { ++early; });
    bus.emit(SeqGapDetectedEvent());
    // Subscribed after the emit but before delivery: this event is not for it.
    auto second = bus.on<SeqGapDetectedEvent>([&](const SeqGapDetectedEvent &) { ++late; });
    pumpEvents();
    EXPECT_EQ(early, 1);
    EXPECT_EQ(late, 0);
    // Both listeners are registered by now, so early goes from 1 to 2 and late from 0 to 1.
    bus.emit(SeqGapDetectedEvent());
    pumpEvents();
    EXPECT_EQ(early, 2);
    EXPECT_EQ(late, 1);
}

TEST(EventBus, ReleasingASubscriptionDropsUndeliveredEvents) {
    EventBus bus;
    int heard = 0;
    {
        auto sub = bus.on<SeqGapDetectedEvent>([&](const SeqGapDetectedEvent &) { ++heard; });
        // The handle dies at the closing brace with this event still queued, so the pump below
        // must find nobody to call.
        bus.emit(SeqGapDetectedEvent());
    }
    pumpEvents();
    EXPECT_EQ(heard, 0);
    EXPECT_EQ(bus.listenerCount(), 0);

    auto sub = bus.on<SeqGapDetectedEvent>([&](const SeqGapDetectedEvent &) { ++heard; });
    bus.emit(SeqGapDetectedEvent());
    // Same rule through an explicit cancel: the handle lives on, but reports itself inactive and
    // the queued event is dropped.
    sub.cancel();
    EXPECT_FALSE(sub.isActive());
    pumpEvents();
    EXPECT_EQ(heard, 0);
}

TEST(EventBus, AListenerCancellingAnotherStopsItsDelivery) {
    EventBus bus;
    int second = 0;
    // Declared before the first listener, which captures it by reference, and filled only
    // afterwards. The cancelling listener subscribes first so that it also runs first.
    Subscription later;
    auto first = bus.on<SeqGapDetectedEvent>([&](const SeqGapDetectedEvent &) { later.cancel(); });
    later = bus.on<SeqGapDetectedEvent>([&](const SeqGapDetectedEvent &) { ++second; });
    bus.emit(SeqGapDetectedEvent());
    pumpEvents();
    // Both listeners were subscribed at the emit, so the bus has to check again during delivery
    // whether a subscription still stands.
    EXPECT_EQ(second, 0);
}

TEST(EventBus, ADestroyedContextGetsNothing) {
    EventBus bus;
    int heard = 0;
    auto context = std::make_unique<QObject>();
    auto sub = bus.on<SeqGapDetectedEvent>(context.get(), [&](const SeqGapDetectedEvent &) { ++heard; });
    bus.emit(SeqGapDetectedEvent());
    // The context goes while one event is queued. The emit after it covers the other case, an
    // event sent when the context is already gone, although sub is still held.
    context.reset();
    pumpEvents();
    bus.emit(SeqGapDetectedEvent());
    pumpEvents();
    EXPECT_EQ(heard, 0);
}

TEST(EventBus, AThrowingListenerDoesNotStopTheOthers) {
    EventBus bus;
    LogCapture log;
    int heard = 0;
    auto thrower = bus.on<SeqGapDetectedEvent>([](const SeqGapDetectedEvent &) { throw std::runtime_error("boom"); });
    auto other = bus.on<SeqGapDetectedEvent>([&](const SeqGapDetectedEvent &) { ++heard; });
    bus.emit(SeqGapDetectedEvent());
    bus.emit(SeqGapDetectedEvent());
    pumpEvents();
    // Two emits, two deliveries: the exception ended neither the round it was thrown in nor the
    // next one.
    EXPECT_EQ(heard, 2);
    EXPECT_TRUE(thrower.isActive());  // the failing listener keeps its subscription
    EXPECT_TRUE(log.contains("boom"));
}

TEST(EventBus, AListenerMayEmitWhileBeingNotified) {
    EventBus bus;
    QStringList heard;
    auto onGap = bus.on<SeqGapDetectedEvent>([&](const SeqGapDetectedEvent &) {
        heard << "gap";
        bus.emit(SyncNotNeededEvent());
        heard << "gap done";
    });
    auto onSync = bus.on<SyncNotNeededEvent>([&](const SyncNotNeededEvent &) { heard << "sync"; });
    bus.emit(SeqGapDetectedEvent());
    // Sends only what is already posted to this bus, one turn per call, so the test can look at
    // the state between two turns.
    QCoreApplication::sendPostedEvents(&bus);
    // What a listener emits goes to a later turn, not into the delivery that is running.
    EXPECT_EQ(heard, (QStringList{"gap", "gap done"}));
    QCoreApplication::sendPostedEvents(&bus);
    EXPECT_EQ(heard, (QStringList{"gap", "gap done", "sync"}));
}

TEST(EventBus, MovedSubscriptionStaysActive) {
    EventBus bus;
    int heard = 0;
    Subscription kept;
    {
        auto sub = bus.on<SeqGapDetectedEvent>([&](const SeqGapDetectedEvent &) { ++heard; });
        // The moved-from handle is destroyed at the brace and must not cancel what kept now owns.
        kept = std::move(sub);
    }
    bus.emit(SeqGapDetectedEvent());
    pumpEvents();
    EXPECT_EQ(heard, 1);
}

TEST(EventBus, OpeningOnePanelClosesTheOthers) {
    // The right-panel rule as its three holders use it: each closes when another type opens.
    EventBus bus;
    struct Panel {
        RightPanelType type;
        bool open = false;
        Subscription sub;
    };
    std::array<Panel, 3> panels{{{RightPanelType::thread}, {RightPanelType::memberProfile}, {RightPanelType::conversationInfo}}};
    // p refers to the array element itself, so the captured reference stays valid as long as
    // panels does; looping over copies would leave it dangling.
    for (auto &p : panels)
        p.sub = bus.on<RightPanelOpenedEvent>([&p](const RightPanelOpenedEvent &e) {
            // The panel that opened hears its own event too; comparing types keeps it from closing
            // itself.
            if (e.type != p.type) p.open = false;
        });
    auto open = [&](Panel &p) {
        p.open = true;
        bus.emit(RightPanelOpenedEvent(p.type));
        pumpEvents();
    };
    // Opening memberProfile and then thread leaves only thread open; opening memberProfile again
    // swaps them back.
    open(panels[1]);
    open(panels[0]);
    EXPECT_TRUE(panels[0].open);
    EXPECT_FALSE(panels[1].open);
    open(panels[1]);
    EXPECT_FALSE(panels[0].open);
    EXPECT_TRUE(panels[1].open);
}
