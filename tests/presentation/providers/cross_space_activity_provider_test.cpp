/*
 * Checks how activity in the user's spaces is fetched, merged and published, running the real
 * repository and use case over a fake client. Asks pass through a 300 ms debounce, while a loaded
 * space list starts a request directly; a reply fills the summaries and goes out as an event on
 * the bus. Time comes from a manual clock, so each test must advance it to fire timers and pump
 * events to let replies through.
 */
#include "core/config/api_config.h"
#include "domain/events/connection_events.h"
#include "domain/events/space_events.h"
#include "core/logging/api_logger.h"
#include "data/repositories/space_activity_repository_impl.h"
#include "domain/use_cases/spaces/load_space_activity_use_case.h"
#include "presentation/providers/cross_space_activity_provider.h"

#include "async_helpers.h"
#include "core/utils/task.h"
#include "fake_connection_manager.h"
#include "fake_websocket_client.h"
#include "json_helpers.h"
#include "manual_clock.h"

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

class CrossSpaceActivityTest : public ::testing::Test {
protected:
    FakeWebSocketClient client;
    ApiLogger logger;
    SpaceActivityRepositoryImpl repo{client, ApiConfig{}, logger};
    LoadSpaceActivityUseCase load{repo};
    EventBus bus;
    ManualClock clock;
    FakeConnectionManager connection;
    CrossSpaceActivityProvider provider{bus, load, connection, clock};
    QList<QList<SpaceActivitySummary>> published;
    // Its handler appends to published, so it is declared after that list and the bus and is
    // destroyed before both.
    Subscription sub;

    void SetUp() override {
        sub = bus.on<SpaceActivityUpdatedEvent>(nullptr, [this](const SpaceActivityUpdatedEvent &e) { published.append(e.spaces); });
        client.replyWith("space.activity_summary", jsonObject(R"({"spaces": [
            {"space_id": "A", "mention_count": 3}, {"space_id": "B", "mention_count": 2}, {"space_id": "C", "mention_count": 5},
            {"space_id": "B", "mention_count": 1, "unread_count": 4}]})"));
    }
    int requests() const { return client.count("space.activity_summary"); }
};

} // namespace

TEST_F(CrossSpaceActivityTest, ABurstOfAsksGivesOneRequestAfterTheLastOne) {
    for (int i = 0; i < 10; ++i) {
        // Each ask restarts the delay. The last one comes at 90 ms and the loop ends at 100 ms, so
        // 289 ms more makes 299 ms since that ask, and one more millisecond reaches the 300.
        provider.scheduleRefresh();
        clock.advance(10ms);
    }
    EXPECT_EQ(requests(), 0);
    clock.advance(289ms);
    EXPECT_EQ(requests(), 0);
    clock.advance(1ms);
    EXPECT_EQ(requests(), 1);
    pumpEvents();
    ASSERT_EQ(published.size(), 1);
    EXPECT_EQ(published.first().size(), 4);  // the event carries the reply as it came
    // Of two summaries for one space the later one wins.
    EXPECT_EQ(provider.getActivity("B")->unreadCount, 4);
    // Counts per space are A 3, B 1 from the later summary, and C 5. Leaving out A gives 1 + 5 =
    // 6, and leaving out none gives 9; adding both summaries of B would give 8 and 11.
    EXPECT_EQ(provider.otherSpacesMentionCount(QString("A")), 6);
    EXPECT_EQ(provider.otherSpacesMentionCount(std::nullopt), 9);
    EXPECT_FALSE(provider.getActivity("Z").has_value());
}

TEST_F(CrossSpaceActivityTest, AsksDuringALoadQueueExactlyOneMore) {
    client.holdReplies("space.activity_summary");
    bus.emit(SpacesLoadedEvent({}));
    pumpEvents();
    EXPECT_EQ(requests(), 1);  // at once, without the debounce
    // One direct load and one scheduled ask, both while the first request is held. They must merge
    // into a single follow-up.
    spawn(provider.loadActivity(), "test");
    provider.scheduleRefresh();
    clock.advance(300ms);
    EXPECT_EQ(requests(), 1);
    client.release("space.activity_summary");
    pumpEvents();
    EXPECT_EQ(requests(), 1);
    // The follow-up does not go out when the reply arrives; it waits a full debounce from then, so
    // a request is due after 300 ms and not before.
    clock.advance(299ms);
    EXPECT_EQ(requests(), 1);
    clock.advance(1ms);
    pumpEvents();
    EXPECT_EQ(requests(), 2);
    clock.advance(10s);
    pumpEvents();
    EXPECT_EQ(requests(), 2);
}

TEST_F(CrossSpaceActivityTest, AReplyWithoutSpacesStillPublishes) {
    client.replyWith("space.activity_summary", QJsonObject{});
    runTask(provider.loadActivity());
    pumpEvents();
    ASSERT_EQ(published.size(), 1);
    // Listeners get an empty list instead of no event, so they can drop counts they still show.
    EXPECT_TRUE(published.first().isEmpty());
    EXPECT_TRUE(provider.summaries().isEmpty());
}

TEST_F(CrossSpaceActivityTest, FailuresRetryOnlyWhileConnected) {
    runTask(provider.loadActivity());
    ASSERT_EQ(provider.summaries().size(), 3);

    client.replyError("space.activity_summary", "backend down");
    runTask(provider.loadActivity());
    EXPECT_EQ(provider.summaries().size(), 3);  // kept
    clock.advance(5s);
    pumpEvents();
    // The first load, the failed one, and a retry five seconds later. That retry fails as well and
    // arms the next, which makes four.
    EXPECT_EQ(requests(), 3);
    clock.advance(5s);
    pumpEvents();
    EXPECT_EQ(requests(), 4);

    // Connection lost: summaries go, and a failure is not repeated.
    client.setConnected(false);
    connection.setConnected(false);
    bus.emit(WebSocketDisconnectedEvent());
    pumpEvents();
    EXPECT_TRUE(provider.summaries().isEmpty());
    runTask(provider.loadActivity());
    clock.advance(30s);
    pumpEvents();
    EXPECT_EQ(requests(), 5);
    // The fifth request is the explicit load made while disconnected. No timer may remain, neither
    // from its failure nor from the fourth request's.
    EXPECT_EQ(clock.activeTimerCount(), 0);
}

TEST_F(CrossSpaceActivityTest, DisposedHolderIgnoresAsks) {
    provider.scheduleRefresh();
    // The ask above has already armed the debounce, so disposal has to stop a waiting timer as
    // well as ignore events that come later.
    provider.dispose();
    clock.advance(1s);
    bus.emit(SpacesLoadedEvent({}));
    pumpEvents();
    EXPECT_EQ(requests(), 0);
}
