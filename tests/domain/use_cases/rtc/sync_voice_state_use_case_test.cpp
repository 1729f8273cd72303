// When the voice rooms of the current space are asked for again, and the one retry after a rate
// limit, with the pauses on a ManualClock.
#include "../../../support/async_helpers.h"
#include "../../../support/event_recorder.h"
#include "../../../support/fake_websocket_client.h"
#include "../../../support/manual_clock.h"

#include "core/config/api_config.h"
#include "core/logging/api_logger.h"
#include "core/utils/random_source.h"
#include "data/repositories/rtc_repository_impl.h"
#include "domain/events/connection_events.h"
#include "domain/events/space_events.h"
#include "domain/use_cases/rtc/sync_voice_state_use_case.h"

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// Runs the real use case and repository over a fake socket. The members build on each other, so
// their order counts: the clock comes before the socket, repository and use case that take it, and
// the bus before the use case and recorder.
struct VoiceSyncTriggersTest : ::testing::Test {
    ManualClock clock;
    FakeWebSocketClient ws{&clock};
    ApiConfig config;
    ApiLogger logger{LogLevel::error};
    EventBus bus;
    SeededRandom random{7};
    RtcRepositoryImpl repository{ws, config, logger, &clock};
    SyncVoiceStateUseCase sync{repository, bus, logger, clock, random};
    EventRecorder events{bus};

    // Gives voice.sync a standing answer with no rooms. It holds for repeated requests until a
    // test registers another one, and it survives clearRequests().
    VoiceSyncTriggersTest() {
        ws.replyWith("voice.sync", QJsonObject{{"active_rooms", QJsonArray{}}, {"sync_timestamp", "2026-01-15T12:00:00Z"}});
    }
    // Pumps after the emit so that work queued by the change of space has run before the caller
    // looks at the counts.
    void inSpace(const QString &spaceId) {
        bus.emit(CurrentSpaceChangedEvent(spaceId));
        pumpEvents();
    }
    int syncs() const { return ws.count("voice.sync"); }
};

// The rows share one fixture, so the space is entered once and requests and events are cleared per
// row.
TEST_F(VoiceSyncTriggersTest, OnlyOutagesOfThreeSecondsOrUnmeasuredOnesSyncAfterAPauseBelowFiveSeconds) {
    struct Case {
        const char *name;
        bool reconnect;
        std::optional<std::chrono::milliseconds> offline;
        bool syncs;
    };
    // 2999 and 3000 ms pin the boundary. A missing offline time counts as a long outage on a
    // reconnection, but not on a first connection.
    const QList<Case> cases = {
        {"first connection", false, std::nullopt, false},
        {"2999 ms offline", true, std::chrono::milliseconds(2999), false},
        {"3000 ms offline", true, std::chrono::milliseconds(3000), true},
        {"offline time unknown", true, std::nullopt, true},
    };
    inSpace("space-1");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ws.clearRequests();
        events.clear();
        bus.emit(WebSocketConnectedEvent(c.reconnect, c.offline));
        pumpEvents();
        EXPECT_EQ(syncs(), 0) << "never before the pause";
        // The pause is random but below this bound, so advancing by the whole bound covers
        // whatever value the generator gives.
        clock.advance(Millis(SyncVoiceStateUseCase::kJitterBoundMs));
        pumpEvents();
        EXPECT_EQ(syncs(), c.syncs ? 1 : 0);
        EXPECT_EQ(events.count("VoiceSyncedEvent"), c.syncs ? 1 : 0);
        if (c.syncs) {
            EXPECT_EQ(ws.requestsOf("voice.sync").first().payload->value("space_id").toString(), "space-1");
        }
    }
}

TEST_F(VoiceSyncTriggersTest, ASequenceGapSyncsAtOnceAndAChangeOfSpaceOnlyNotesIt) {
    bus.emit(SeqGapDetectedEvent());
    pumpEvents();
    EXPECT_EQ(syncs(), 0) << "no current space yet";
    inSpace("space-2");
    EXPECT_EQ(syncs(), 0);
    // This is the same event as before, now with a space known. The clock is not moved, so the
    // request cannot come from a pause.
    bus.emit(SeqGapDetectedEvent());
    pumpEvents();
    ASSERT_EQ(syncs(), 1);
    EXPECT_EQ(ws.requestsOf("voice.sync").first().payload->value("space_id").toString(), "space-2");
    EXPECT_EQ(events.count("VoiceSyncedEvent"), 1);
}

TEST_F(VoiceSyncTriggersTest, ARateLimitIsRetriedOnceAfterTwelveSeconds) {
    struct Case {
        const char *name;
        bool retrySucceeds;
        bool secondLimitWhileWaiting;
        int syncsAfterwards;
        int snapshots;
    };
    // In the last row both gaps send a request at once and both are limited, yet a single retry
    // follows: 2 + 1 = 3 requests and one snapshot.
    const QList<Case> cases = {
        {"retry succeeds", true, false, 2, 1},
        {"retry fails: no third try", false, false, 2, 0},
        {"a second limit while waiting is dropped", true, true, 3, 1},
    };
    inSpace("space-1");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ws.clearRequests();
        events.clear();
        // Has to be set again per row, because a row whose retry succeeds leaves the good answer
        // in place.
        ws.replyWith("voice.sync", QJsonObject{{"error", "slow down"}, {"code", "RATE_LIMITED"}});
        bus.emit(SeqGapDetectedEvent());
        pumpEvents();
        if (c.secondLimitWhileWaiting) {
            bus.emit(SeqGapDetectedEvent());
            pumpEvents();
        }
        // Swapped after the limited answers were consumed, so the retry is the first request to
        // see the success.
        if (c.retrySucceeds) ws.replyWith("voice.sync", QJsonObject{{"active_rooms", QJsonArray{}}});
        clock.advance(SyncVoiceStateUseCase::kRateLimitRetry - 1ms);
        pumpEvents();
        EXPECT_EQ(syncs(), c.secondLimitWhileWaiting ? 2 : 1) << "no retry before 12 s";
        clock.advance(1ms);
        pumpEvents();
        // Goes on to 36 s after the first limit. A further try 12 s after a failed retry would
        // fall at 24 s and be counted.
        clock.advance(SyncVoiceStateUseCase::kRateLimitRetry * 2);
        pumpEvents();
        EXPECT_EQ(syncs(), c.syncsAfterwards);
        EXPECT_EQ(events.count("VoiceSyncedEvent"), c.snapshots);
    }
}

} // namespace
