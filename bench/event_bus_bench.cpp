// Throughput of the application event bus from emit to delivery, through the queued hand-off, with
// a listener population like the running client's: many typed listeners of different classes, a
// few that hear everything, some bound to a context object.
#include "domain/events/app_events.h"
#include "core/events/event_bus.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace vintorra;

namespace {

struct Population {
    std::vector<Subscription> subscriptions;
    std::vector<std::unique_ptr<QObject>> contexts;
    qint64 delivered = 0;

    // `perClass` listeners on each of six event classes, plus `catchAll` listeners of every event.
    Population(EventBus &bus, int perClass, int catchAll) {
        for (int i = 0; i < perClass; ++i) {
            // Every other listener is bound to a context, as state holders bind theirs.
            QObject *context = nullptr;
            if (i % 2 == 0) context = contexts.emplace_back(std::make_unique<QObject>()).get();
            subscriptions.push_back(bus.on<WebSocketConnectedEvent>(context, [this](const auto &) { ++delivered; }));
            subscriptions.push_back(bus.on<MessageReadEvent>(context, [this](const auto &) { ++delivered; }));
            subscriptions.push_back(bus.on<ConversationUpdatedEvent>(context, [this](const auto &) { ++delivered; }));
            subscriptions.push_back(bus.on<SpaceJoinRequestedEvent>(context, [this](const auto &) { ++delivered; }));
            subscriptions.push_back(bus.on<VoicePresenceUpdatedEvent>(context, [this](const auto &) { ++delivered; }));
            subscriptions.push_back(bus.on<RightPanelOpenedEvent>(context, [this](const auto &) { ++delivered; }));
        }
        for (int i = 0; i < catchAll; ++i)
            subscriptions.push_back(bus.events(nullptr, [this](const AppEvent &) { ++delivered; }));
    }
};

// A realistic mix: read marks and presence updates dominate, connection events are rare.
void emitMixed(EventBus &bus, int i) {
    switch (i % 8) {
    case 0:
    case 1:
    case 2: bus.emit(MessageReadEvent(QStringLiteral("c_42"), i)); break;
    case 3:
    case 4: bus.emit(VoicePresenceUpdatedEvent({.conversationId = QStringLiteral("c_7"), .participants = 3})); break;
    case 5: bus.emit(SeqGapDetectedEvent()); break;  // nobody but the catch-all listeners hears it
    case 6: bus.emit(ConversationUpdatedEvent(Conversation{.id = QStringLiteral("c_42")})); break;
    default: bus.emit(WebSocketConnectedEvent(true, std::chrono::milliseconds(1500))); break;
    }
}

void BM_EmitToDelivery(benchmark::State &state) {
    EventBus bus;
    Population population(bus, static_cast<int>(state.range(0)), 4);
    constexpr int kBatch = 256;
    qint64 events = 0;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) emitMixed(bus, i);
        QCoreApplication::sendPostedEvents(&bus);
        events += kBatch;
    }
    state.SetItemsProcessed(events);
    state.counters["deliveries_per_event"] = static_cast<double>(population.delivered) / static_cast<double>(events);
    state.counters["listeners"] = static_cast<double>(bus.listenerCount());
}
// 6 × n typed listeners + 4 catch-all: about 30, 64 and 196 listeners.
BENCHMARK(BM_EmitToDelivery)->Arg(4)->Arg(10)->Arg(32);

// The same with nobody listening: the floor cost of emit (no queued call is made).
void BM_EmitWithoutListeners(benchmark::State &state) {
    EventBus bus;
    int i = 0;
    for (auto _ : state) emitMixed(bus, i++);
    QCoreApplication::sendPostedEvents(&bus);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EmitWithoutListeners);

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
