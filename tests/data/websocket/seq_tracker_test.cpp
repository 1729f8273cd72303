/*
 * Tests the tracking of two numbers found in incoming frames: "seq", which counts within one
 * connection, and "user_seq", which is stored and outlives it. init() reads the stored number,
 * onMessage() takes each frame and returns true when something was missed, and flush() is awaited
 * before the store is examined, because writes run asynchronously. The tracker works on the real
 * storage repository over an in-memory adapter, which lets a test hold writes back, make them fail
 * or count them.
 */
#include "data/datasources/websocket/seq_tracker.h"
#include "data/repositories/storage_repository_impl.h"
#include "support/async_helpers.h"
#include "support/in_memory_storage_adapter.h"
#include "support/log_capture.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

struct SeqTrackerTest : ::testing::Test {
    // Shared with the repository, so a test can prepare and inspect the stored values underneath
    // it. The three members build on one another and have to stay in this order.
    std::shared_ptr<InMemoryStorageAdapter> adapter = std::make_shared<InMemoryStorageAdapter>();
    StorageRepositoryImpl storage{adapter};
    SeqTracker tracker{storage};
};

// One step of a case: a frame as JSON text, or "reconnect".
struct SeqCase {
    const char *name;
    std::vector<const char *> steps;
    std::vector<bool> gaps;  // one per frame step
    qint64 storedUserSeq;    // 0: nothing stored
};

// Uses WithParamInterface because the fixture already derives from Test; TestWithParam would bring
// in that base a second time.
class SeqTrackerTable : public SeqTrackerTest, public ::testing::WithParamInterface<SeqCase> {};

// The two numbers follow different rules. An ordinary frame may raise "user_seq" from 12 to 30
// without a gap being reported, and a later 20 does not lower it. Only a heartbeat turns it into a
// gap: 15 after a known 10 means that frames were missed, while 10 after 10 does not.
TEST_P(SeqTrackerTable, ReportsGapsAndStoresTheUserSequence) {
    const SeqCase &c = GetParam();
    runTask(tracker.init());
    std::vector<bool> gaps;
    for (const char *step : c.steps) {
        // Wrapped in QByteArray to compare the text; two plain char pointers would be compared by
        // address.
        if (QByteArray(step) == "reconnect") {
            // Adds nothing to the results, so a case with a reconnect has fewer expected gaps than
            // steps.
            tracker.onReconnect();
            continue;
        }
        const QJsonObject frame = QJsonDocument::fromJson(step).object();
        // Text that is not valid JSON parses to an empty object, which would otherwise pass for a
        // frame without "seq" and hide a slip in the table.
        ASSERT_FALSE(frame.isEmpty()) << step;
        gaps.push_back(tracker.onMessage(frame));
    }
    runTask(tracker.flush());
    EXPECT_EQ(gaps, c.gaps) << c.name;
    EXPECT_EQ(tracker.lastUserSeq(), c.storedUserSeq) << c.name;
    // With no user sequence the key has to be absent, not stored as "0".
    if (c.storedUserSeq == 0) { EXPECT_FALSE(adapter->values.contains("last_user_seq")) << c.name; }
    else EXPECT_EQ(adapter->values.value("last_user_seq"), QString::number(c.storedUserSeq)) << c.name;
}

// After 41 and 42 the number 44 skips 43, so it is a gap. After 5, 5 and 3 the number 6 is none,
// because the older 3 was ignored; had it been taken, 6 would look like a jump. A heartbeat
// corrects a known number: 4, then a heartbeat with 6, is a gap, and 7 then follows on. Before any
// frame has set the number, a heartbeat with 5 is not taken, so 9 is accepted as the first. The 5
// in a "sync.status" frame is not taken either, so 2 still follows 1.
INSTANTIATE_TEST_SUITE_P(
    Frames, SeqTrackerTable,
    ::testing::Values(
        SeqCase{"first seq after a connect never gaps, then a jump does",
                {R"({"type":"a","seq":41})", R"({"type":"a","seq":42})", R"({"type":"a","seq":44})"},
                {false, false, true}, 0},
        SeqCase{"a duplicate or older seq is ignored and does not rewind the sequence",
                {R"({"type":"a","seq":5})", R"({"type":"a","seq":5})", R"({"type":"a","seq":3})", R"({"type":"a","seq":6})",
                 R"({"type":"a","seq":8})"},
                {false, false, false, false, true}, 0},
        SeqCase{"a reconnect forgets the connection sequence",
                {R"({"type":"a","seq":9})", "reconnect", R"({"type":"a","seq":1})", R"({"type":"a","seq":2})"},
                {false, false, false}, 0},
        SeqCase{"frames without seq change nothing",
                {R"({"type":"a","seq":1})", R"({"type":"b"})", R"({"type":"a","seq":2})"},
                {false, false, false}, 0},
        SeqCase{"seq that is not an integer is ignored",
                {R"({"type":"a","seq":1})", R"({"type":"a","seq":"7"})", R"({"type":"a","seq":2.5})",
                 R"({"type":"a","seq":2})"},
                {false, false, false, false}, 0},
        SeqCase{"user_seq in an ordinary frame is only recorded, never lowered",
                {R"({"type":"message.new","user_seq":12})", R"({"type":"message.new","user_seq":30})",
                 R"({"type":"message.new","user_seq":20})"},
                {false, false, false}, 30},
        SeqCase{"heartbeat user_seq ahead is a gap and is stored",
                {R"({"type":"message.new","user_seq":10})", R"({"type":"heartbeat","payload":{"user_seq":15}})"},
                {false, true}, 15},
        SeqCase{"heartbeat user_seq not ahead is no gap",
                {R"({"type":"message.new","user_seq":10})", R"({"type":"heartbeat","payload":{"user_seq":10}})"},
                {false, false}, 10},
        SeqCase{"heartbeat seq differing from a known one is a gap and is taken",
                {R"({"type":"a","seq":4})", R"({"type":"heartbeat","payload":{"seq":6}})", R"({"type":"a","seq":7})"},
                {false, true, false}, 0},
        SeqCase{"heartbeat seq equal to the known one is no gap",
                {R"({"type":"a","seq":4})", R"({"type":"heartbeat","payload":{"seq":4}})"}, {false, false}, 0},
        SeqCase{"heartbeat never makes the connection sequence known",
                {R"({"type":"heartbeat","payload":{"seq":5}})", R"({"type":"a","seq":9})", R"({"type":"a","seq":10})"},
                {false, false, false}, 0},
        SeqCase{"sync.status needed true is a gap; false or absent is not",
                {R"({"type":"sync.status","payload":{"needed":true}})",
                 R"({"type":"sync.status","payload":{"needed":false}})", R"({"type":"sync.status","payload":{}})"},
                {true, false, false}, 0},
        SeqCase{"sync.status payload user_seq is recorded",
                {R"({"type":"sync.status","payload":{"needed":false,"user_seq":77}})"}, {false}, 77},
        SeqCase{"sync.status does not move the connection sequence",
                {R"({"type":"a","seq":1})", R"({"type":"sync.status","seq":5,"payload":{}})", R"({"type":"a","seq":2})"},
                {false, false, false}, 0}),
    [](const auto &info) { return "case" + std::to_string(info.index); });

struct InitCase {
    std::optional<QString> stored;
    qint64 expected;
};

class SeqTrackerInit : public SeqTrackerTest, public ::testing::WithParamInterface<InitCase> {};

TEST_P(SeqTrackerInit, ReadsTheStoredNumberOrZero) {
    // Has to be in place before init(), which is where the number is read.
    if (GetParam().stored) adapter->values.insert("last_user_seq", *GetParam().stored);
    LogCapture log;
    runTask(tracker.init());
    EXPECT_EQ(tracker.lastUserSeq(), GetParam().expected);
    EXPECT_TRUE(log.contains(QStringLiteral("SeqTracker: initialized with last_user_seq=%1").arg(GetParam().expected)));
}

// The whole text has to be a number: "12abc" gives 0 and not 12.
INSTANTIATE_TEST_SUITE_P(Stored, SeqTrackerInit,
                         ::testing::Values(InitCase{std::nullopt, 0}, InitCase{QString("42"), 42},
                                           InitCase{QString("abc"), 0}, InitCase{QString("12abc"), 0},
                                           InitCase{QString(""), 0}));

TEST_F(SeqTrackerTest, AnUnreadableStoreStartsFromZero) {
    // A failed read must not keep the tracker from starting: it counts as initialized and begins
    // at 0, as if nothing had been stored.
    adapter->failingReads.insert("last_user_seq");
    runTask(tracker.init());
    EXPECT_EQ(tracker.lastUserSeq(), 0);
    EXPECT_TRUE(tracker.isInitialized());
}

TEST_F(SeqTrackerTest, ABurstOfFramesCostsAtMostTwoWrites) {
    runTask(tracker.init());
    adapter->setHolding(true);
    for (int i = 1; i <= 500; ++i) tracker.onMessage(QJsonObject{{"type", "message.new"}, {"user_seq", i}});
    // While the first write is held, the other 499 numbers start no write of their own; the newest
    // is kept until the first has landed.
    EXPECT_EQ(adapter->started.filter("write").size(), 1);
    adapter->completeOldest();  // the first write lands; the newest number goes out once more
    EXPECT_EQ(adapter->started.filter("write").size(), 2);
    EXPECT_EQ(adapter->started.last(), "write last_user_seq=500");
    adapter->completeOldest();
    adapter->setHolding(false);
    runTask(tracker.flush());
    EXPECT_EQ(adapter->values.value("last_user_seq"), "500");
    // Still two: the flush finds 500 already stored and writes nothing more.
    EXPECT_EQ(adapter->started.filter("write").size(), 2);
}

TEST_F(SeqTrackerTest, AFailedWriteIsRetriedWithTheNextNumber) {
    runTask(tracker.init());
    adapter->failingWrites.insert("last_user_seq");
    tracker.onMessage(QJsonObject{{"type", "a"}, {"user_seq", 3}});
    // Has to come to an end even though the write fails, or whoever waits for it would hang.
    runTask(tracker.flush());
    EXPECT_FALSE(adapter->values.contains("last_user_seq"));
    adapter->failingWrites.clear();
    // The failed write must not leave the tracker believing that one is still running, or this
    // number would never be stored.
    tracker.onMessage(QJsonObject{{"type", "a"}, {"user_seq", 4}});
    runTask(tracker.flush());
    EXPECT_EQ(adapter->values.value("last_user_seq"), "4");
}

TEST_F(SeqTrackerTest, ResetDeletesTheNumberEvenWithAWriteInFlight) {
    runTask(tracker.init());
    adapter->setHolding(true);
    tracker.onMessage(QJsonObject{{"type", "a"}, {"user_seq", 9}, {"seq", 3}});
    // Starts while the write of 9 is still held. The deletion has to take effect after that write,
    // or the late write would bring the old number back.
    Pending<void> reset(tracker.reset());
    adapter->completeAll();
    // The second pass completes whatever was started only once the first had finished.
    adapter->completeAll();
    ASSERT_TRUE(reset.done());
    // Throws if the reset itself failed, so an error cannot pass unnoticed.
    reset.value();
    EXPECT_FALSE(adapter->values.contains("last_user_seq"));
    EXPECT_EQ(tracker.lastUserSeq(), 0);
    // Has to be switched off before the next write, or the flush below would wait for a write that
    // nobody completes.
    adapter->setHolding(false);
    // The connection sequence is forgotten too: any number is fine again.
    EXPECT_FALSE(tracker.onMessage(QJsonObject{{"type", "a"}, {"seq", 100}}));
    // A number after the reset is stored afresh.
    tracker.onMessage(QJsonObject{{"type", "a"}, {"user_seq", 2}});
    runTask(tracker.flush());
    EXPECT_EQ(adapter->values.value("last_user_seq"), "2");
}

} // namespace
