/*
 * Checks the history of recent searches, which is kept as one JSON array under a single storage
 * key for all spaces. Saving an entry reads that array, drops an older duplicate, limits the space
 * to its newest entries and writes the array back. Most tests run over an in-memory repository
 * whose raw text they can plant or inspect, with a manual clock so that the order by time is
 * fixed. The last test uses the real storage repository over an adapter that can be told to fail
 * its reads.
 */
#include "core/logging/api_logger.h"
#include "data/repositories/search_history_repository_impl.h"
#include "data/repositories/storage_repository_impl.h"

#include "async_helpers.h"
#include "in_memory_storage_adapter.h"
#include "manual_clock.h"
#include "memory_storage_repository.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace std::chrono_literals;
using vintorra::testing::ManualClock;
using vintorra::testing::MemoryStorageRepository;
using vintorra::testing::runTask;

namespace {

class SearchHistoryTest : public ::testing::Test {
protected:
    ManualClock clock;
    MemoryStorageRepository storage;
    ApiLogger logger{LogLevel::error};
    // Declared after the storage, clock and logger it is constructed with, since members are built
    // in that order.
    SearchHistoryRepositoryImpl repo{storage, clock, logger};

    SearchRecentEntry entry(const QString &space, SearchRecentEntryType type, const QString &query,
                            std::optional<QString> conversation = std::nullopt, std::optional<QString> message = std::nullopt) {
        clock.advance(1s);  // every save is newer than the one before
        // The query text also serves as the label, so tests can recognise an entry by its query
        // alone.
        return SearchRecentEntry{type, space, query, conversation, message, query, clock.now().toLocalTime()};
    }
    void save(const SearchRecentEntry &e) { runTask(repo.saveRecentEntry(e)); }
    // Keeps the order in which the repository returns the entries, and the text exactly as saved,
    // blanks included.
    QStringList queriesOf(const QString &space) {
        QStringList out;
        for (const SearchRecentEntry &e : runTask(repo.getRecentEntries(space))) out.append(e.query);
        return out;
    }
    // Reads the raw text past the repository, so the tests can check the written form itself.
    QString stored() const { return storage.values.value(QString(SearchHistoryRepositoryImpl::kStorageKey)); }
};

} // namespace

TEST_F(SearchHistoryTest, KeepsTwentyNewestPerSpaceAndLeavesOtherSpacesAlone) {
    save(entry("s2", SearchRecentEntryType::query, "other"));
    // Saves q0 to q20, one more than the limit, so q0 drops out and q1 becomes the last. The entry
    // of s2 is older than all of them and survives, which shows that the limit is counted per
    // space.
    for (int i = 0; i < 21; ++i) save(entry("s1", SearchRecentEntryType::query, QStringLiteral("q%1").arg(i)));
    const QStringList s1 = queriesOf("s1");
    ASSERT_EQ(s1.size(), 20);
    EXPECT_EQ(s1.first(), "q20");
    EXPECT_EQ(s1.last(), "q1");
    EXPECT_EQ(queriesOf("s2"), QStringList{"other"});
}

TEST_F(SearchHistoryTest, DuplicatesMoveToTheTopByType) {
    using T = SearchRecentEntryType;
    save(entry("s1", T::query, "Deploy"));
    save(entry("s1", T::messageResult, "q", QString("c1"), QString("m1")));
    save(entry("s1", T::conversationResult, "q", QString("c1")));
    save(entry("s1", T::query, "other"));
    save(entry("s1", T::query, "  deploy "));                          // same query, other case and blanks
    save(entry("s1", T::messageResult, "q2", QString("c1"), QString("m1")));  // same message
    save(entry("s1", T::messageResult, "q3", QString("c1"), QString("m2")));  // another message
    save(entry("s2", T::query, "deploy"));                              // another space: no duplicate
    // Seven saves in s1 leave five entries. "  deploy " replaced "Deploy" and kept its own
    // spelling, and q2 replaced the first result for m1. The conversation result for c1 stays,
    // because entries of different types do not replace each other even when they share a
    // conversation.
    const QList<SearchRecentEntry> s1 = runTask(repo.getRecentEntries("s1"));
    QStringList order;
    for (const SearchRecentEntry &e : s1) order.append(e.query);
    EXPECT_EQ(order, (QStringList{"q3", "q2", "  deploy ", "other", "q"}));
    // The replaced message result was also saved with the query "q", so only the type shows which
    // of the two is left.
    EXPECT_EQ(s1.last().type, T::conversationResult);
}

TEST_F(SearchHistoryTest, ReadsTheStoredFormAndSkipsOnlyWhatItCannotRead) {
    struct Case {
        const char *name;
        const char *document;
        QStringList queries;
    };
    // In the last document "b" stands before "c" but is two hours older, so the expected order
    // shows that reading sorts by time, newest first. A document that is not a JSON array gives an
    // empty history and no exception.
    const Case cases[] = {
        {"not an array", R"({"type": "query"})", {}},
        {"not JSON at all", "[{", {}},
        {"one entry with a number for its label is skipped, the others stay",
         R"([{"type": "query", "spaceId": "s1", "query": "a", "label": 5, "timestamp": "2026-01-02T10:00:00.000"},
             {"type": "query", "spaceId": "s1", "query": "b", "label": "b", "timestamp": "2026-01-02T09:00:00.000"},
             7,
             {"type": "query", "spaceId": "", "query": "no space"},
             {"type": "weird", "spaceId": "s1", "query": "c", "timestamp": "2026-01-02T11:00:00.000"}])",
         {"c", "b"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        storage.values.insert(QString(SearchHistoryRepositoryImpl::kStorageKey), QString::fromUtf8(c.document));
        EXPECT_EQ(queriesOf("s1"), c.queries);
    }
    // The unknown type reads as a query; an entry without a time gets the time of reading.
    storage.values.insert(QString(SearchHistoryRepositoryImpl::kStorageKey), R"([{"type": "weird", "spaceId": "s1", "query": "c"}])");
    const QList<SearchRecentEntry> read = runTask(repo.getRecentEntries("s1"));
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(read.first().type, SearchRecentEntryType::query);
    // An exact comparison works because the clock has not moved since the read.
    EXPECT_EQ(read.first().timestamp, clock.now().toLocalTime());
}

TEST_F(SearchHistoryTest, WritesEveryKeyAndClearsOneSpace) {
    save(entry("s1", SearchRecentEntryType::messageResult, "deploy", QString("c1"), QString("m1")));
    save(entry("s2", SearchRecentEntryType::query, "x"));
    // The array is written newest first, so index 1 is the message result saved before the entry
    // of s2.
    const QJsonArray array = QJsonDocument::fromJson(stored().toUtf8()).array();
    ASSERT_EQ(array.size(), 2);
    const QJsonObject written = array.at(1).toObject();
    // QJsonObject returns its keys sorted, so this list is alphabetical and says nothing about the
    // order of writing.
    EXPECT_EQ(written.keys(), (QStringList{"conversationId", "label", "messageId", "query", "spaceId", "timestamp", "type"}));
    EXPECT_EQ(written.value("type").toString(), "message_result");
    EXPECT_FALSE(written.value("timestamp").toString().endsWith('Z'));
    // A key that is missing would be undefined and not null, so this also proves that an absent id
    // is written out as null.
    EXPECT_TRUE(array.at(0).toObject().value("messageId").isNull());

    runTask(repo.clearRecentEntries("s1"));
    EXPECT_EQ(queriesOf("s2"), QStringList{"x"});
    runTask(repo.clearRecentEntries("s2"));
    // Clearing the last space leaves an empty array under the key.
    EXPECT_EQ(stored(), "[]");
}

// Over the program's own store, whose plain reads take a failure for "no value": the history asks
// for the failure, so an unreadable store is never rewritten with only the newest entry.
TEST(SearchHistoryOverTheStoreTest, AStoreThatCannotBeReadIsNotWrittenOver) {
    ManualClock clock;
    ApiLogger logger{LogLevel::error};
    // The test keeps its own handle on the adapter, to switch failures on and off and to look at
    // the values behind the repository.
    auto adapter = std::make_shared<vintorra::testing::InMemoryStorageAdapter>();
    StorageRepositoryImpl storage(adapter);
    SearchHistoryRepositoryImpl repo{storage, clock, logger};
    const QString key(SearchHistoryRepositoryImpl::kStorageKey);
    const QString kept = R"([{"type":"query","spaceId":"s1","query":"kept","conversationId":null,"messageId":null,)"
                         R"("label":"kept","timestamp":"2026-01-02T10:00:00.000"}])";
    adapter->values.insert(key, kept);
    adapter->failingReads.insert(key);
    const SearchRecentEntry newer{SearchRecentEntryType::query, "s1", "newer", std::nullopt, std::nullopt, "newer",
                                  clock.now().toLocalTime()};

    // Saving and clearing both need the existing array first, so a failed read has to stop them
    // before they write.
    EXPECT_THROW(runTask(repo.saveRecentEntry(newer)), std::exception);
    EXPECT_THROW(runTask(repo.clearRecentEntries("s1")), std::exception);
    EXPECT_THROW(runTask(repo.getRecentEntries("s1")), std::exception);
    // Looks at the adapter directly, since reading through the repository still fails at this
    // point.
    EXPECT_EQ(adapter->values.value(key), kept) << "nothing written while the history could not be read";

    // Once reads work again, the same save must merge with the old entry instead of replacing it.
    adapter->failingReads.clear();
    runTask(repo.saveRecentEntry(newer));
    QStringList queries;
    for (const SearchRecentEntry &e : runTask(repo.getRecentEntries("s1"))) queries.append(e.query);
    EXPECT_EQ(queries, (QStringList{"newer", "kept"}));
}
