/*
 * Checks that stored values survive as written and that operations on one key keep their order.
 * The repository tests put an in-memory adapter behind the repository; with holding on, jobs stay
 * pending until the test completes them, which makes the queueing visible. Further tests use the
 * settings adapter on a temporary file and check which adapter the factory picks.
 */
#include "data/datasources/storage/keychain_storage_adapter.h"
#include "data/datasources/storage/settings_storage_adapter.h"
#include "data/repositories/storage_repository_impl.h"
#include "support/async_helpers.h"
#include "support/in_memory_storage_adapter.h"
#include "support/log_capture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// The adapter is declared before the repository because members are built in that order and the
// repository takes it. Sharing the pointer lets a test change or read the store behind the
// repository's back.
struct StorageRepositoryTest : ::testing::Test {
    std::shared_ptr<InMemoryStorageAdapter> adapter = std::make_shared<InMemoryStorageAdapter>();
    StorageRepositoryImpl repo{adapter};
};

TEST_F(StorageRepositoryTest, NeverWrittenReadsAsNoValueNotEmptyText) {
    const auto value = runTask(repo.read("user_id"));
    EXPECT_FALSE(value.has_value());
    runTask(repo.write("empty", ""));
    const auto empty = runTask(repo.read("empty"));
    ASSERT_TRUE(empty.has_value());
    EXPECT_EQ(*empty, "");
}

TEST_F(StorageRepositoryTest, WriteReplacesAndRemoveLeavesNoValue) {
    runTask(repo.write("k", "1"));
    runTask(repo.write("k", "2"));
    EXPECT_EQ(runTask(repo.read("k")), QString("2"));
    runTask(repo.remove("k"));
    EXPECT_FALSE(runTask(repo.read("k")).has_value());
    // Removing a key that does not exist is a normal outcome, so callers need no check beforehand.
    EXPECT_NO_THROW(runTask(repo.remove("never-there")));
}

TEST_F(StorageRepositoryTest, WritesOfOneKeyRunInTurnSoTheLastWrittenIsStored) {
    adapter->setHolding(true);
    Pending<void> first(repo.write("last_user_seq", "10"));
    Pending<void> second(repo.write("last_user_seq", "11"));
    Pending<std::optional<QString>> read(repo.read("last_user_seq"));
    // Only the first has reached the store; a store finishing jobs in any order cannot reorder them.
    EXPECT_EQ(adapter->heldCount(), 1);
    EXPECT_EQ(adapter->started, QStringList{"write last_user_seq=10"});

    // Just one job is held here, so the newest is the write of 10. Finishing it lets the write of
    // 11 start, while the read still waits behind that.
    adapter->completeNewest();
    EXPECT_TRUE(first.done());
    EXPECT_FALSE(second.done());
    EXPECT_EQ(adapter->started.last(), "write last_user_seq=11");
    // This completes the write of 11, which releases the read; the next call completes the read.
    adapter->completeNewest();
    adapter->completeNewest();
    ASSERT_TRUE(second.done() && read.done());
    EXPECT_EQ(adapter->values.value("last_user_seq"), "11");
    EXPECT_EQ(read.value(), QString("11"));  // a read started after a write sees it
}

TEST_F(StorageRepositoryTest, DifferentKeysDoNotWaitForEachOther) {
    adapter->setHolding(true);
    Pending<void> a(repo.write("a", "1"));
    Pending<void> b(repo.write("b", "2"));
    EXPECT_EQ(adapter->heldCount(), 2);
    // The newest job is the write of "b", so it ends first although "a" was started earlier.
    // Queues are kept per key.
    adapter->completeNewest();
    EXPECT_TRUE(b.done());
    EXPECT_FALSE(a.done());
    adapter->completeAll();
    EXPECT_TRUE(a.done());
}

TEST_F(StorageRepositoryTest, FailedReadIsLoggedAndReadsAsNoValue) {
    // The value is put straight into the store so that there is something that could leak into the
    // log when the read fails.
    adapter->values.insert("refresh_token", "secret-value");
    adapter->failingReads.insert("refresh_token");
    LogCapture log;
    EXPECT_FALSE(runTask(repo.read("refresh_token")).has_value());
    EXPECT_TRUE(log.contains("read of \"refresh_token\" failed"));
    EXPECT_FALSE(log.joined().contains("secret-value"));
}

TEST_F(StorageRepositoryTest, FailedWriteReachesTheCallerAndTheNextOperationStillRuns) {
    adapter->failingWrites.insert("k");
    adapter->setHolding(true);
    Pending<void> failing(repo.write("k", "x"));
    Pending<void> removing(repo.remove("k"));
    // The write fails in its turn and its caller gets the error, but the queue for "k" moves on,
    // so the removal becomes the oldest held job.
    adapter->completeOldest();
    ASSERT_TRUE(failing.failed());
    adapter->completeOldest();
    EXPECT_TRUE(removing.done());
    EXPECT_FALSE(removing.failed());
}

TEST(SettingsStorageAdapter, KeepsValuesInTheGivenPreferencesFile) {
    QTemporaryDir dir;
    const QString file = dir.filePath("prefs.ini");
    {
        // The inner scope destroys this adapter before the file is opened again, so the later read
        // must come from the file and not from memory.
        SettingsStorageAdapter prefs(file);
        EXPECT_FALSE(runTask(prefs.read("app_theme_mode")).has_value());
        runTask(prefs.write("app_theme_mode", "dark"));
        runTask(prefs.write("app_theme_mode", "light"));
        runTask(prefs.remove("missing"));
    }
    SettingsStorageAdapter reopened(file);
    EXPECT_EQ(runTask(reopened.read("app_theme_mode")), QString("light"));
    runTask(reopened.remove("app_theme_mode"));
    EXPECT_FALSE(runTask(reopened.read("app_theme_mode")).has_value());
}

TEST(StorageAdapterChoice, DevelopmentUsesPreferencesOtherwiseTheSecureStore) {
    // The cast gives null for an adapter of another type, so a non-null result proves which one
    // was created.
    EXPECT_NE(dynamic_cast<SettingsStorageAdapter *>(createStorageAdapter(true).get()), nullptr);
    EXPECT_NE(dynamic_cast<KeychainStorageAdapter *>(createStorageAdapter(false).get()), nullptr);
}

} // namespace
