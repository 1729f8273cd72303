/*
 * Drives the catch-up after an outage or a sequence gap and checks which reads it makes, in what
 * order and after which waits. Events published on the bus start a run, scripted sources answer
 * its reads and note them as strings, and the use case publishes its results on the same bus.
 * Per-space watermarks in the state manager decide between an incremental sync and a full resync.
 * Time moves when a test advances the manual clock, so a run that is waiting stays put until then.
 */
#include "core/config/api_config.h"
#include "domain/events/connection_events.h"
#include "domain/events/conversation_events.h"
#include "domain/events/space_events.h"
#include "core/logging/logger_interface.h"
#include "core/utils/random_source.h"
#include "domain/use_cases/sync/sync_app_state_use_case.h"
#include "domain/use_cases/sync/sync_state_manager.h"
#include "support/async_helpers.h"
#include "support/event_recorder.h"
#include "support/manual_clock.h"

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// Gathers messages of the three levels in one list, so a test can look for a text without knowing
// its level.
class RecordingLogger : public LoggerInterface {
public:
    // Mutable because the logging methods of the interface are const.
    mutable QStringList lines;
    void logDebug(const QString &m) const override { lines << m; }
    void logInfo(const QString &m) const override { lines << m; }
    void logErrorMessage(const QString &m) const override { lines << m; }
    bool contains(const QString &fragment) const {
        for (const QString &l : lines)
            if (l.contains(fragment)) return true;
        return false;
    }
};

// Returns the same number on every call, which turns the random pause into a known one.
class FixedRandom : public Random {
public:
    double value = 0.5;
    double nextDouble() override { return value; }
};

Space space(const QString &id) {
    Space s;
    s.spaceId = id;
    return s;
}

// The service as the catch-up reads it, with scripted answers and a record of every read.
struct FakeReads {
    // One string per read, with the kind first and then its arguments, such as "sync s1 <since>"
    // or "threads pinned s1". Tests match on the start of these strings.
    QStringList calls;
    QList<Space> spaces{space("s1")};
    bool spacesFail = false;
    // Answer of the n-th (from 0) conversation sync of a space.
    std::function<Result<ConversationSyncResult>(const QString &spaceId, const QString &since, int n)> sync =
        [](const QString &, const QString &, int) { return Result<ConversationSyncResult>::success({}); };
    bool conversationsFail = false;
    bool threadsFail = false;
    // Requests so far per space, which supplies n to the script above. Clearing calls does not
    // reset it, so a test that replays a script from n = 0 must clear it too.
    QHash<QString, int> syncCount;

    // The lambdas hold a pointer to this object and read its fields when called. A test may
    // therefore change the answers after the use case was built, but the object must stay where it
    // is for as long as the sources are used.
    CatchUpSources sources() {
        CatchUpSources s;
        s.loadSpaces = [this]() -> QCoro::Task<Result<QList<Space>>> {
            // Noted before the outcome is chosen, so failed reads are in the record as well.
            calls << "space.list";
            if (spacesFail) co_return Result<QList<Space>>::failure(NetworkException("offline"));
            co_return Result<QList<Space>>::success(spaces);
        };
        s.syncConversations = [this](QString id, QString since) -> QCoro::Task<Result<ConversationSyncResult>> {
            calls << "sync " + id + " " + since;
            // A space seen for the first time starts at 0. The increment comes after the value is
            // taken, so the first request gets n = 0.
            co_return sync(id, since, syncCount[id]++);
        };
        s.loadConversations = [this](QString id, QStringList types) -> QCoro::Task<Result<QList<Conversation>>> {
            calls << "list " + id + " " + types.join(',');
            if (conversationsFail) co_return Result<QList<Conversation>>::failure(NetworkException("x"));
            co_return Result<QList<Conversation>>::success({});
        };
        s.loadDirectChats = [this](QString id) -> QCoro::Task<Result<QList<DirectChat>>> {
            calls << "direct " + id;
            co_return Result<QList<DirectChat>>::success({});
        };
        s.getThreads = [this](QString filter, QString id) -> QCoro::Task<Result<QList<ThreadInfo>>> {
            calls << "threads " + filter + " " + id;
            if (threadsFail) co_return Result<QList<ThreadInfo>>::failure(NetworkException("x"));
            co_return Result<QList<ThreadInfo>>::success({});
        };
        return s;
    }
    // Matches from the start of the string, so "list" counts conversation lists but not
    // "space.list".
    int count(const QString &prefix) const {
        int n = 0;
        for (const QString &c : calls)
            if (c.startsWith(prefix)) ++n;
        return n;
    }
};

// Builds one answer of a conversation sync. An empty timestamp stands for a service that gave no
// time of its own.
ConversationSyncResult page(bool hasMore, QString timestamp = {}) {
    ConversationSyncResult r;
    r.hasMore = hasMore;
    r.syncTimestamp = std::move(timestamp);
    r.allConversationIds = {"c1"};
    return r;
}

struct SyncAppStateTest : ::testing::Test {
    ManualClock clock;
    EventBus bus;
    ApiConfig config;
    RecordingLogger logger;
    FixedRandom random;
    SyncStateManager state;
    FakeReads reads;
    std::unique_ptr<SyncAppStateUseCase> sync;
    EventRecorder events{bus};
    const QDateTime watermark = QDateTime(QDate(2026, 1, 15), QTime(11, 0), Qt::UTC);

    // Built in the constructor body, when the other members exist. Being declared after the bus,
    // state and reads it refers to, it is also destroyed before them.
    SyncAppStateTest() { sync = std::make_unique<SyncAppStateUseCase>(reads.sources(), state, bus, config, logger, clock, random); }

    // Refuses an event typed as the base class. A concrete event fits the template below better
    // and so reaches the bus with its own type.
    void publish(const AppEvent &) = delete;
    template <typename E>
    void publish(E event) {
        bus.emit(std::move(event));
        pumpEvents();
    }
    // Pumping after the step lets timers that have become due run their continuations before the
    // test goes on.
    void advance(Millis d) {
        clock.advance(d);
        pumpEvents();
    }
    // Lets a running catch-up (and its follow-up) finish.
    void settle() {
        // At most 50 steps of 5 s, so a run that never ends makes the test fail instead of hang.
        // The queued follow-up is part of the condition because the work is not over when just the
        // first run is.
        for (int i = 0; i < 50 && (sync->isRunning() || sync->hasQueuedFollowUp()); ++i) advance(5s);
        pumpEvents();
    }
};

TEST_F(SyncAppStateTest, AFirstConnectionLoadsTheSpaceListOnly) {
    publish(WebSocketConnectedEvent(false));
    // No conversation read follows, even though the space has no watermark yet.
    EXPECT_EQ(reads.calls, QStringList{"space.list"});
    EXPECT_EQ(events.names(), (QStringList{"WebSocketConnectedEvent", "SpacesLoadedEvent"}));
}

TEST_F(SyncAppStateTest, OnlyAnOutageOfAtLeastThreeSecondsOrOfUnknownLengthCatchesUp) {
    struct Case {
        std::optional<Millis> outage;
        bool catchesUp;
    };
    // A short outage does not even read the space list, unlike a first connection. Three seconds
    // exactly already counts as long enough.
    const QList<Case> cases{{2900ms, false}, {3s, true}, {std::nullopt, true}, {10min, true}};
    for (const Case &c : cases) {
        reads.calls.clear();
        publish(WebSocketConnectedEvent(true, c.outage));
        // Ends the run before the next row, whose event would otherwise be queued behind it.
        settle();
        EXPECT_EQ(reads.calls.contains("space.list"), c.catchesUp)
            << (c.outage ? c.outage->count() : -1);
    }
}

TEST_F(SyncAppStateTest, AReconnectionWaitsTheRandomPauseAndAGapDoesNot) {
    random.value = 0.5;  // 2500 ms of the 5 s
    publish(WebSocketConnectedEvent(true, 10s));
    // The space list is read before the pause. What the pause holds back is the work per space.
    EXPECT_EQ(reads.calls, QStringList{"space.list"});
    advance(2499ms);
    EXPECT_EQ(reads.count("direct"), 0);
    advance(1ms);
    // The sum accepts either route, a full resync ("list") for a space without a watermark or an
    // incremental one ("sync") for a space with one.
    EXPECT_EQ(reads.count("sync") + reads.count("list"), 1) << "the space is caught up after the pause";
    settle();

    reads.calls.clear();
    publish(SeqGapDetectedEvent());
    EXPECT_EQ(reads.count("list") + reads.count("sync"), 1) << "no pause on a gap";
}

TEST_F(SyncAppStateTest, RequestsDuringARunQueueOneFollowUpThatAStatusCanDrop) {
    publish(WebSocketConnectedEvent(true, 10s));  // waits in its random pause
    // Fatal, because without a running catch-up the gaps below would start runs of their own
    // instead of queueing.
    ASSERT_TRUE(sync->isRunning());
    for (int i = 0; i < 4; ++i) publish(SeqGapDetectedEvent());
    EXPECT_TRUE(sync->hasQueuedFollowUp());
    settle();
    // One list read belongs to the original run and one to the follow-up.
    EXPECT_EQ(reads.count("space.list"), 2) << "four gaps, one follow-up";
    EXPECT_EQ(sync->generation(), 2u);

    reads.calls.clear();
    publish(WebSocketConnectedEvent(true, 10s));
    publish(SeqGapDetectedEvent());
    // Cancels the queued follow-up but not the run in progress, which still reads the space list
    // once.
    publish(SyncNotNeededEvent());
    EXPECT_FALSE(sync->hasQueuedFollowUp());
    settle();
    EXPECT_EQ(reads.count("space.list"), 1);
}

TEST_F(SyncAppStateTest, ASpaceWithoutWatermarkIsFullyResyncedOnceAndGetsOne) {
    reads.spaces = {space("s1"), space("s2")};
    // Gives s2 a watermark and leaves s1 without, so that one run takes both routes.
    state.setLastSyncedAt("s2", watermark);
    publish(SeqGapDetectedEvent());
    settle();
    EXPECT_EQ(reads.count("list s1 chat,channel,voice"), 1);
    EXPECT_EQ(reads.count("direct s1"), 1) << "not loaded again after the full resync";
    EXPECT_EQ(reads.count("direct s2"), 1);
    EXPECT_EQ(reads.count("sync s2 2026-01-15T11:00:00.000Z"), 1);
    // Two reads per filter for two spaces: the threads are fetched whichever route a space took.
    EXPECT_EQ(reads.count("threads pinned"), 2);
    EXPECT_EQ(reads.count("threads unread"), 2);
    ASSERT_TRUE(state.hasSyncState("s1"));
    // Message lists are told to resync last, after the spaces have been caught up.
    EXPECT_EQ(events.names().last(), "SyncMessagesEvent");
}

TEST_F(SyncAppStateTest, WatermarksComeFromTheServiceTimeElseFromNowMinusAMargin) {
    reads.spaces = {space("s1"), space("s2")};
    state.setLastSyncedAt("s1", watermark);
    // Just s1 asks for this answer, since s2 has no watermark and is read through the full lists.
    reads.sync = [](const QString &id, const QString &, int) {
        return Result<ConversationSyncResult>::success(page(false, id == "s1" ? "2026-01-15T11:58:00Z" : ""));
    };
    publish(SeqGapDetectedEvent());
    settle();
    EXPECT_EQ(state.getLastSyncedAt("s1")->toMSecsSinceEpoch(),
              QDateTime(QDate(2026, 1, 15), QTime(11, 58), Qt::UTC).toMSecsSinceEpoch())
        << "the service's own time, not the client's clock";
    // s2 had no watermark: full resync, and its watermark lies a margin before the local now, so a
    // change the service made while the lists were read (or a clock running ahead) is not skipped.
    EXPECT_EQ(state.getLastSyncedAt("s2"), clock.now().addMSecs(-SyncAppStateUseCase::kWatermarkSafetyMargin.count()));

    // A space list loaded elsewhere initialises a missing watermark the same way, and leaves one alone.
    publish(ConversationsLoadedEvent("s3", {}));
    // s1 already has 11:58 from the service, which a local estimate must not overwrite.
    publish(ConversationsLoadedEvent("s1", {}));
    EXPECT_EQ(state.getLastSyncedAt("s3"), clock.now().addMSecs(-SyncAppStateUseCase::kWatermarkSafetyMargin.count()));
    EXPECT_EQ(state.getLastSyncedAt("s1")->toMSecsSinceEpoch(),
              QDateTime(QDate(2026, 1, 15), QTime(11, 58), Qt::UTC).toMSecsSinceEpoch());
}

TEST_F(SyncAppStateTest, MessageListsResyncFromTheWatermarkBeforeTheCatchUp) {
    state.setLastSyncedAt("s1", watermark);
    reads.sync = [](const QString &, const QString &, int) {
        return Result<ConversationSyncResult>::success(page(false, "2026-01-15T12:00:00Z"));
    };
    // Stays empty if the event never comes, which the ASSERT below tells apart from an event with
    // an empty map.
    std::optional<QHash<QString, QDateTime>> since;
    Subscription sub = bus.on<SyncMessagesEvent>([&](const SyncMessagesEvent &e) { since = e.resyncSince; });
    publish(SeqGapDetectedEvent());
    settle();
    ASSERT_TRUE(since.has_value());
    // The event carries the old 11:00, although the run has moved the watermark on to the
    // service's 12:00 by the end. Starting from the new value would skip the messages in between.
    EXPECT_EQ(since->value("s1"), watermark) << "messages sent during the outage lie before the new watermark";
    EXPECT_NE(state.getLastSyncedAt("s1"), watermark);
}

TEST_F(SyncAppStateTest, PagesFollowTheServiceTimeAndFiveFullPagesFallBackToAFullResync) {
    state.setLastSyncedAt("s1", watermark);
    // Every page claims that more follows, so the paging can end only at its limit. From the
    // second page on the time is unreadable.
    reads.sync = [](const QString &, const QString &, int n) {
        return Result<ConversationSyncResult>::success(page(true, n == 0 ? "2026-01-15T11:30:00Z" : "not a time"));
    };
    publish(SeqGapDetectedEvent());
    settle();
    QStringList syncs;
    for (const QString &c : reads.calls)
        if (c.startsWith("sync")) syncs << c;
    // The first request starts at the stored 11:00 and the second at the 11:30 given by page one,
    // passed on exactly as received. Unreadable times leave the start where it was, so requests
    // three to five repeat 11:30.
    EXPECT_EQ(syncs, (QStringList{"sync s1 2026-01-15T11:00:00.000Z", "sync s1 2026-01-15T11:30:00Z",
                                  "sync s1 2026-01-15T11:30:00Z", "sync s1 2026-01-15T11:30:00Z",
                                  "sync s1 2026-01-15T11:30:00Z"}));
    EXPECT_TRUE(logger.contains("Invalid sync timestamp: not a time"));
    EXPECT_TRUE(logger.contains("Sync pagination limit reached for space s1. Falling back to full resync."));
    EXPECT_EQ(reads.count("list s1"), 1);
    EXPECT_EQ(reads.count("direct s1"), 1);
    // The five pages are published as they arrive, even though a full resync follows.
    EXPECT_EQ(events.count("ConversationsSyncedEvent"), 5);
}

TEST_F(SyncAppStateTest, FailuresOfAPageDecideBetweenWaitingAndAFullResync) {
    struct Case {
        const char *name;
        std::function<Result<ConversationSyncResult>(int n)> answer;
        int expectedSyncs;
        int expectedFullResyncs;
        Millis waited;
    };
    auto rateLimited = [] { return Result<ConversationSyncResult>::failure(UnknownApiException("rate_limit_exceeded")); };
    // The waits double from 12 s: two limits cost 12 + 24 = 36 s, and three cost 12 + 24 + 48 = 84
    // s. A fourth limit gives the space up without a full resync, whereas a stale or otherwise
    // failed sync goes straight to one.
    const QList<Case> cases{
        {"stale", [](int) { return Result<ConversationSyncResult>::failure(StaleSyncException()); }, 1, 1, 0ms},
        {"other failure", [](int) { return Result<ConversationSyncResult>::failure(NetworkException("x")); }, 1, 1, 0ms},
        {"rate limit then success",
         [=](int n) { return n < 2 ? rateLimited() : Result<ConversationSyncResult>::success(page(false)); }, 3, 0, 36s},
        {"rate limit four times", [=](int) { return rateLimited(); }, 4, 0, 84s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reads.calls.clear();
        // Restarts n at 0, as the rate-limit rows count their failures by it.
        reads.syncCount.clear();
        reads.spaces = {space("s1"), space("s2")};
        state.clear();
        // Both spaces need a watermark, or they would take the full resync and never ask for a
        // page.
        state.setLastSyncedAt("s1", watermark);
        state.setLastSyncedAt("s2", watermark);
        reads.sync = [&c](const QString &id, const QString &, int n) {
            return id == "s1" ? c.answer(n) : Result<ConversationSyncResult>::success(page(false));
        };
        const qint64 start = clock.monotonicMs();
        // A gap starts without the random pause, so the time until s2 is read consists of the
        // rate-limit waits alone.
        publish(SeqGapDetectedEvent());
        qint64 s2At = -1;
        // One-second steps are fine enough because the expected waits are whole seconds. The time
        // is noted before advancing, so it is the moment at which s2 was read.
        for (int i = 0; i < 200 && sync->isRunning(); ++i) {
            if (s2At < 0 && reads.count("sync s2") > 0) s2At = clock.monotonicMs();
            advance(1s);
        }
        // Catches a read of s2 in the step that also ended the run, after which the loop does not
        // look again.
        if (s2At < 0 && reads.count("sync s2") > 0) s2At = clock.monotonicMs();
        EXPECT_EQ(reads.count("sync s1"), c.expectedSyncs);
        EXPECT_EQ(reads.count("list s1"), c.expectedFullResyncs);
        EXPECT_EQ(reads.count("sync s2"), 1) << "the next space follows";
        EXPECT_EQ(s2At - start, c.waited.count());
    }
    EXPECT_TRUE(logger.contains("Rate limited. Waiting 12000ms (attempt 1/3) for s1."));
    EXPECT_TRUE(logger.contains("Rate limited. Waiting 48000ms (attempt 3/3) for s1."));
    EXPECT_TRUE(logger.contains("Rate limited after 3 retries for s1."));
    // The last row leaves s1 limited to the end. Keeping the old watermark means a later run asks
    // again from the same point.
    EXPECT_EQ(state.getLastSyncedAt("s1"), watermark) << "a rate-limited space keeps its watermark";
}

TEST_F(SyncAppStateTest, ThreadsArePublishedEvenWhenBothListingsFail) {
    state.setLastSyncedAt("s1", watermark);
    reads.threadsFail = true;
    // Tells an event with two empty lists from no event at all.
    std::optional<std::pair<qsizetype, qsizetype>> sizes;
    Subscription sub = bus.on<PinnedThreadsLoadedEvent>([&](const PinnedThreadsLoadedEvent &e) {
        sizes = std::make_pair(e.pinned.size(), e.unread.size());
    });
    publish(SeqGapDetectedEvent());
    settle();
    ASSERT_TRUE(sizes.has_value());
    EXPECT_EQ(*sizes, std::make_pair(qsizetype{0}, qsizetype{0}));
}

TEST_F(SyncAppStateTest, AFailedSpaceListEndsTheRunEarly) {
    reads.spacesFail = true;
    publish(SeqGapDetectedEvent());
    settle();
    EXPECT_EQ(reads.calls, QStringList{"space.list"});
    // The trigger is the only event on the bus: neither a space list nor a message resync is
    // announced.
    EXPECT_EQ(events.names(), QStringList{"SeqGapDetectedEvent"});
    // A direct call reports the failure to its caller, while the run started by the event had
    // nobody to return it to.
    EXPECT_TRUE(runTask(sync->execute()).isFailure());
}

} // namespace
