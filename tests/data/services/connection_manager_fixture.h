#pragma once

#include "core/events/event_bus.h"
#include "core/utils/random_source.h"
#include "data/services/connection_manager_impl.h"
#include "support/async_helpers.h"
#include "support/event_recorder.h"
#include "support/fake_access_token_source.h"
#include "support/fake_connectivity_checker.h"
#include "support/fake_connectivity_monitor.h"
#include "support/fake_websocket_client.h"
#include "support/manual_clock.h"

#include <gtest/gtest.h>

namespace vintorra::testing {

// A connection manager over a scripted session client (every attempt fails until the test says otherwise), fake connectivity and a fake accounts side,
// on the ManualClock with a seeded Random.
inline const QString kUrl = QStringLiteral("wss://api.quorvalin.app/ws");

struct ConnectionManagerTest : ::testing::Test {
    ManualClock clock;
    EventBus bus;
    EventRecorder events{bus};
    SeededRandom random{2024};
    FakeConnectivityChecker checker;
    FakeConnectivityMonitor monitor;
    FakeAccessTokenSource tokens;
    FakeWebSocketClient client{&clock};
    ApiConfig config;
    std::unique_ptr<ConnectionManagerImpl> manager;
    QList<ConnectionPhase> phases;
    QDateTime lastRetryingAt;  // when the phase last became retrying
    QList<std::optional<qint64>> toldNextRetryIn;  // per published phase: ms to the next attempt, as read then

    void SetUp() override {
        client.setConnected(false);
        client.defaultOutcome = false;
        makeManager();
    }

    void makeManager() {
        manager = std::make_unique<ConnectionManagerImpl>(config, client, bus, clock, random, checker, monitor, tokens);
        QObject::connect(manager.get(), &ConnectionManager::phaseStream, [this](ConnectionPhase p) {
            phases << p;
            if (p == ConnectionPhase::retrying) lastRetryingAt = clock.now();
            // What a listener reads at the moment it is told (the failure page reads it then).
            const auto info = manager->failureInfo();
            toldNextRetryIn << (info && info->nextRetryAt ? std::optional<qint64>(clock.now().msecsTo(*info->nextRetryAt))
                                                          : std::nullopt);
        });
    }

    // Connects with the first attempt succeeding.
    void connectNow() {
        client.outcomes.push_back(true);
        runTask(manager->connect(kUrl, "tok"));
        ASSERT_EQ(manager->phase(), ConnectionPhase::connected);
    }

    // Moves the clock timer by timer until `done` holds; false if it never does within `limit`.
    bool advanceUntil(const std::function<bool()> &done, Millis limit = 3600s) {
        const qint64 end = clock.monotonicMs() + limit.count();
        while (!done()) {
            const auto next = clock.nextDue();
            if (!next || clock.monotonicMs() + next->count() > end) return false;
            clock.advance(*next);
        }
        return true;
    }
    // Until the phase is next published as `phase`.
    bool untilNext(ConnectionPhase phase, Millis limit = 3600s) {
        const auto seen = phases.count(phase);
        return advanceUntil([&] { return phases.count(phase) > seen; }, limit);
    }

    // Connects with every attempt failing, up to the end of the first series.
    void failFirstSeries() {
        client.defaultOutcome = false;
        Pending<void> connecting(manager->connect(kUrl, "tok"));
        ASSERT_TRUE(connecting.done());
        ASSERT_TRUE(untilNext(ConnectionPhase::retrying));
    }

    // Stays connected for `d`, frames arriving all along (the health check stays quiet).
    void stayConnected(Millis d) {
        for (Millis left = d; left > 0s; left -= std::min<Millis>(left, 10s)) {
            client.setLastMessageAt(clock.now());
            clock.advance(std::min<Millis>(left, 10s));
        }
    }

    int reconnectingEvents() {
        pumpEvents();
        return events.count("WebSocketReconnectingEvent");
    }
};

} // namespace vintorra::testing
