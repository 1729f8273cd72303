/*
 * Drives the presence holder through the real use cases, repository and frame decoders, with a
 * fake socket client at one end and a hand-moved clock at the other. Connection changes enter over
 * the event bus, pushed changes through the client, and the outcome is read from the requests the
 * client recorded and from the holder's cache. Time stands still until `advance` moves it, so
 * limits such as 3, 30 or 60 seconds can be met exactly. Table tests keep one holder for their
 * cases, so they clear it and the recorded requests before each case.
 */
#include "core/config/api_config.h"
#include "domain/events/connection_events.h"
#include "core/events/event_bus.h"
#include "domain/events/presence_events.h"
#include "core/logging/api_logger.h"
#include "data/repositories/presence_repository_impl.h"
#include "domain/use_cases/presence/get_multiple_presences_use_case.h"
#include "domain/use_cases/presence/set_focus_state_use_case.h"
#include "domain/use_cases/presence/update_last_seen_use_case.h"
#include "presentation/providers/presence_provider.h"
#include "support/async_helpers.h"
#include "support/event_recorder.h"
#include "support/fake_websocket_client.h"
#include "support/frame_decoders.h"
#include "support/json_helpers.h"
#include "support/manual_clock.h"

#include <QJsonArray>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// The order of the members matters: each object is built from those above it, and destruction runs
// the other way, so the provider goes before the use cases, the bus and the clock it was given.
struct PresenceProviderTest : ::testing::Test {
    ManualClock clock;
    EventBus bus;
    ApiConfig config;
    ApiLogger logger;
    FakeWebSocketClient client;
    FrameDecoders frames{client};
    PresenceRepositoryImpl repo{client, config, logger};
    GetMultiplePresencesUseCase getPresences{repo};
    SetFocusStateUseCase setFocus{repo};
    UpdateLastSeenUseCase updateLastSeen{repo};
    PresenceProvider provider{bus, getPresences, setFocus, updateLastSeen, frames.presence, clock};
    EventRecorder events{bus};

    PresenceProviderTest() {
        // The service reports every user it is asked about as online. A user seen as offline in a
        // test can therefore only come from a pushed change.
        client.setHandler("presence.get_multiple", [](const FakeWebSocketClient::Request &r) {
            QJsonArray presences;
            for (const QJsonValue id : r.payload->value("user_ids").toArray())
                presences.append(QJsonObject{{"user_id", id}, {"online", true}});
            return QJsonObject{{"type", "presence.get_multiple.response"},
                               {"payload", QJsonObject{{"presences", presences}}}};
        });
    }

    // The clock moves first so that due timers fire; pumping then lets the requests they started
    // and their replies run to the end.
    void advance(Millis d) {
        clock.advance(d);
        pumpEvents();
    }
    // The focus values sent since the requests were last cleared, oldest first.
    QList<bool> focusSent() const {
        QList<bool> out;
        for (const auto &r : client.requestsOf("user.focus.set")) out << r.payload->value("focused").toBool();
        return out;
    }
    // Makes consecutive user ids: `ids(10, 2)` gives u10 and u11.
    static QStringList ids(int from, int count) {
        QStringList out;
        for (int i = from; i < from + count; ++i) out << QString("u%1").arg(i);
        return out;
    }
};

// Counted from the connection: the first update goes out at 0 s and the second at 60 s. The
// reconnection at 70 s is just 10 s after the last update, so it sends nothing, and by 130 s there
// has been one more.
TEST_F(PresenceProviderTest, HeartbeatSendsLastSeenEveryMinuteButNeverWithin30s) {
    bus.emit(WebSocketConnectedEvent(false));
    pumpEvents();
    EXPECT_EQ(client.count("presence.update_last_seen"), 1);
    // The update is sent with no payload at all, which is different from an empty object.
    EXPECT_FALSE(client.requestsOf("presence.update_last_seen").first().payload.has_value());
    advance(60s);
    EXPECT_EQ(client.count("presence.update_last_seen"), 2);

    advance(10s);
    bus.emit(WebSocketConnectedEvent(true, 5s));  // a reconnection 10 s after the last update
    pumpEvents();
    EXPECT_EQ(client.count("presence.update_last_seen"), 2);
    advance(60s);
    EXPECT_EQ(client.count("presence.update_last_seen"), 3);

    bus.emit(WebSocketDisconnectedEvent());
    pumpEvents();
    EXPECT_FALSE(provider.isHeartbeatRunning());
    // Five minutes would have room for several beats, so an unchanged count shows that the
    // disconnection really stopped them.
    advance(300s);
    EXPECT_EQ(client.count("presence.update_last_seen"), 3);
}

// A gain has to last 3 s before it is sent, and exactly 3 s is enough, as the third case shows. In
// the first case focus is lost after 2 s: the gain is never sent, but the loss still is. Repeating
// the value already held sends nothing.
TEST_F(PresenceProviderTest, FocusGainIsReportedAfter3sAndALossAtOnce) {
    struct Step {
        std::optional<bool> focus;
        Millis wait;
    };
    struct Case {
        const char *name;
        QList<Step> steps;
        QList<bool> sent;
    };
    const QList<Case> cases{
        {"brief focus", {{true, 2s}, {false, 5s}}, {false}},
        {"lasting focus", {{true, 4s}}, {true}},
        {"lasting then lost", {{true, 3s}, {false, 1s}}, {true, false}},
        {"same value twice", {{false, 1s}, {false, 1s}}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing may itself report the focus as lost. That report has to be pumped out and then
        // removed from the record, or it would be counted among the requests of this case.
        provider.clearCache();
        pumpEvents();
        client.clearRequests();
        for (const Step &s : c.steps) {
            if (s.focus) provider.setFocused(*s.focus);
            advance(s.wait);
        }
        EXPECT_EQ(focusSent(), c.sent);
    }
}

// While one report is unanswered, later changes are remembered as a single wish instead of being
// sent one by one. In the first case false, true, false leaves false, which differs from the true
// in flight, so one more request follows the reply.
TEST_F(PresenceProviderTest, FocusChangesDuringARequestCollapseIntoTheNewestWish) {
    struct Case {
        QList<bool> changesWhileInFlight;
        QList<bool> sent;  // after the held request for true
    };
    const QList<Case> cases{
        {{false, true, false}, {true, false}},
        {{false, true}, {true}},  // the wish equals the value in flight: nothing more
    };
    for (const Case &c : cases) {
        provider.clearCache();
        pumpEvents();
        client.clearRequests();
        // Replies are held after the clean-up above, so the report that clearing may cause is not
        // the one that gets stuck.
        client.holdReplies("user.focus.set");
        provider.setFocused(true);
        advance(3s);
        ASSERT_EQ(focusSent(), QList<bool>{true});
        for (bool f : c.changesWhileInFlight) provider.setFocused(f);
        // Longer than the 3 s a gain needs, so a final true has passed its own wait while the
        // first request is still unanswered.
        advance(5s);
        client.release("user.focus.set");
        pumpEvents();
        EXPECT_EQ(focusSent(), c.sent);
    }
}

// The ten loads start at 0, 5 and so on up to 45 s and ask for different users, so none is
// answered from the cache. At 50 s the eleventh is refused without an error: the user just stays
// unknown. At 61 s the window that opened with the first load is over.
TEST_F(PresenceProviderTest, BatchLoadsAreLimitedToTenInAWindowOfSixtySeconds) {
    for (int i = 0; i < 10; ++i) {
        runTask(provider.fetchPresences(ids(i * 10, 2)));
        advance(5s);
    }
    EXPECT_EQ(client.count("presence.get_multiple"), 10);
    runTask(provider.fetchPresences({"u0", "u1"}));  // cached: no request, not counted
    runTask(provider.fetchPresences({"late"}));
    EXPECT_EQ(client.count("presence.get_multiple"), 10) << "the eleventh load within 60 s is refused";
    EXPECT_FALSE(provider.getPresence("late").has_value());

    advance(11s);  // more than 60 s since the window opened
    runTask(provider.fetchPresences({"late"}));
    EXPECT_EQ(client.count("presence.get_multiple"), 11);
    EXPECT_TRUE(provider.isOnline("late"));
}

// The 250 users are split into 100, 100 and 50, yet the load is announced as one event after the
// chunks have come in.
TEST_F(PresenceProviderTest, LargeRequestsAreSentInChunksOfAHundred) {
    runTask(provider.fetchPresences(ids(0, 250)));
    const auto requests = client.requestsOf("presence.get_multiple");
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests[0].payload->value("user_ids").toArray().size(), 100);
    EXPECT_EQ(requests[1].payload->value("user_ids").toArray().size(), 100);
    EXPECT_EQ(requests[2].payload->value("user_ids").toArray().size(), 50);
    EXPECT_TRUE(provider.isOnline("u249"));
    pumpEvents();
    EXPECT_EQ(events.count("PresencesBatchLoadedEvent"), 1);

    // An error in any chunk fails the whole load; nothing of it is cached.
    int calls = 0;
    // From here on the second request to arrive fails and the others answer with v0. The 150 users
    // below make two chunks, so the first succeeds and the second brings the load down.
    client.setHandler("presence.get_multiple", [&calls](const FakeWebSocketClient::Request &) {
        return ++calls == 2 ? jsonObject(R"({"type":"x","payload":{"error":"busy"}})")
                            : jsonObject(R"({"type":"x","payload":{"presences":[{"user_id":"v0","online":true}]}})");
    });
    // The repository is called directly here so that the exception can be seen.
    EXPECT_THROW(runTask(repo.getMultiplePresences(ids(300, 150))), UnknownApiException);
    runTask(provider.fetchPresences({"v0", "x1"}));
    EXPECT_TRUE(provider.isOnline("v0"));
}

// A push changes just the user it names: u1 goes offline while u2 stays online. The second push
// has a number as its user id and is dropped.
TEST_F(PresenceProviderTest, PushedChangesAndReconnectionsKeepTheCacheTrue) {
    runTask(provider.fetchPresences({"u1", "u2"}));
    client.pushEvent(jsonObject(R"({"type":"user.presence_changed","payload":{"user_id":"u1","online":false,
                                    "last_seen":"2026-01-15T11:00:00Z"}})"));
    client.pushEvent(jsonObject(R"({"type":"user.presence_changed","payload":{"user_id":3}})"));  // dropped
    EXPECT_FALSE(provider.isOnline("u1"));
    EXPECT_TRUE(provider.getPresence("u1")->lastSeen.has_value());
    EXPECT_TRUE(provider.isOnline("u2"));

    // What changed during an outage was never pushed: a reconnection reloads every requested user.
    client.clearRequests();
    // The service answers online for both users, so u1, offline by the earlier push, turning
    // online again shows that the reloaded state replaced the pushed one.
    bus.emit(WebSocketConnectedEvent(true, 20s));
    pumpEvents();
    const auto reload = client.requestsOf("presence.get_multiple");
    ASSERT_EQ(reload.size(), 1);
    EXPECT_EQ(reload.first().payload->value("user_ids").toArray().size(), 2);
    EXPECT_TRUE(provider.isOnline("u1"));
}

// Focus is held for the full 3 s first, so the gain has been reported. Clearing then sends the
// matching loss, without which the service would go on seeing the user as focused.
TEST_F(PresenceProviderTest, ClearingForgetsEverythingAndReportsTheFocusLost) {
    provider.setFocused(true);
    advance(3s);
    runTask(provider.fetchPresences({"u1"}));
    client.clearRequests();
    provider.clearCache();
    pumpEvents();
    EXPECT_EQ(focusSent(), QList<bool>{false});
    EXPECT_FALSE(provider.isFocused());
    EXPECT_FALSE(provider.getPresence("u1").has_value());
    bus.emit(WebSocketConnectedEvent(true, 20s));
    pumpEvents();
    EXPECT_EQ(client.count("presence.get_multiple"), 0) << "no requested users remain to reload";
}

} // namespace

// The holder names the users whose presence changed, so a list can update their rows alone.
TEST_F(PresenceProviderTest, ChangesNameTheUsersTheyConcern) {
    // `takeFirst()` removes a signal as it is read, so each size checked below counts the signals
    // since the previous check. The doubled u1 in the first load is named once.
    QSignalSpy changes(&provider, &PresenceProvider::presencesChanged);
    runTask(provider.fetchPresences({"u1", "u2", "u1"}));
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes.takeFirst().first().toStringList(), QStringList({"u1", "u2"}));
    runTask(provider.fetchPresences({"u1"}));  // known: nothing asked, nothing told
    EXPECT_EQ(changes.size(), 0);

    const QJsonObject offline = jsonObject(R"({"type":"user.presence_changed","payload":{"user_id":"u1","online":false}})");
    client.pushEvent(offline);
    client.pushEvent(offline);  // the same again is no change
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes.takeFirst().first().toStringList(), QStringList{"u1"});

    provider.clearCache();
    ASSERT_EQ(changes.size(), 1);
    EXPECT_TRUE(changes.takeFirst().first().toStringList().isEmpty());  // everyone
}
