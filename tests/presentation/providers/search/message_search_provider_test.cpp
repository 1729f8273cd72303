/*
 * Drives the message search holder through the real use cases and repositories against a scripted
 * socket client, and tests its page cache separately. A query goes in either through the typing
 * delay or at once; it may need an author lookup first, can be answered from the cache or held
 * back by a cooldown, and ends as a list of hits. The typing delay, cache lifetime and cooldown
 * are moved with one manual clock. Many tests hold replies back and release them in a chosen
 * order, to show that an outdated reply leaves the list alone.
 */
#include "core/config/api_config.h"
#include "core/exceptions/api_exception.h"
#include "core/logging/api_logger.h"
#include "data/repositories/message_repository_impl.h"
#include "data/repositories/space_repository_impl.h"
#include "domain/use_cases/search/search_messages_use_case.h"
#include "domain/use_cases/spaces/get_space_members_use_case.h"
#include "presentation/providers/search/message_search_provider.h"

#include "async_helpers.h"
#include "fake_websocket_client.h"
#include "manual_clock.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace std::chrono_literals;
using vintorra::testing::FakeWebSocketClient;
using vintorra::testing::ManualClock;
using vintorra::testing::pumpEvents;
using vintorra::testing::Pending;
using vintorra::testing::runTask;
using vintorra::testing::spinUntil;

namespace {

// The holder over the real repositories and use cases, with the service scripted per query: a query
// "<word>" finds the hits "<word>1".."<word>N" (N from `hitsPerQuery`, 2 unless told).
class MessageSearchHolderTest : public ::testing::Test {
protected:
    ManualClock clock;
    FakeWebSocketClient client{&clock};
    ApiLogger logger{LogLevel::error};
    SpaceRepositoryImpl spaceRepo{client, ApiConfig{}, logger};
    MessageRepositoryImpl messageRepo{client, ApiConfig{}, logger, clock};
    GetSpaceMembersUseCase members{spaceRepo};
    SearchMessagesUseCase search{messageRepo};
    // Kept in a pointer so that a test can destroy the holder while a search is still waiting.
    std::unique_ptr<MessageSearchProvider> holder = std::make_unique<MessageSearchProvider>(members, search, clock);
    QHash<QString, QString> failures;  // query → reply error
    // A key of the form "deploy+more" marks a query that has a further page. Its mere presence
    // counts, not its number.
    QHash<QString, int> hitsPerQuery;
    // Read when a lookup arrives, so a test can let somebody join between two searches.
    QJsonArray spaceMembers;

    void SetUp() override {
        client.setHandler("search.messages", [this](const FakeWebSocketClient::Request &r) {
            const QJsonObject p = r.payload.value_or(QJsonObject());
            const QString query = p.value("query").toString();
            // A scripted failure comes before any hits and also applies to further pages, so a
            // query can succeed first and fail later.
            if (failures.contains(query)) return QJsonObject{{"type", "search.messages.response"}, {"payload", QJsonObject{{"error", failures.value(query)}}}};
            const QString cursor = p.value("cursor").toString();
            QJsonArray results;
            const int count = hitsPerQuery.value(query, 2);
            // The cursor becomes part of the id, so the page a hit came from can be read off it:
            // "deploy1" is from the first page and "deploy1p2" from the second.
            for (int i = 1; i <= count; ++i) results.append(hit(query + QString::number(i) + cursor));
            QJsonObject payload{{"results", results}};
            // Just the first request, the one without a cursor, can offer a next page, so paging
            // ends after the second.
            if (cursor.isEmpty() && hitsPerQuery.contains(query + "+more")) payload.insert("next_cursor", "p2");
            return QJsonObject{{"type", "search.messages.response"}, {"payload", payload}};
        });
        client.setHandler("space.members", [this](const FakeWebSocketClient::Request &) {
            return QJsonObject{{"type", "space.members.response"}, {"payload", QJsonObject{{"members", spaceMembers}}}};
        });
    }
    // The holder goes first; pumping then lets leftover work finish while the client and the
    // repositories still exist.
    void TearDown() override {
        holder.reset();
        pumpEvents();
    }

    static QJsonObject hit(const QString &id) {
        return {{"message_id", id}, {"conversation_id", "c1"}, {"space_id", "s1"}, {"text", id}, {"author_name", "ann"}};
    }
    QStringList shown() const {
        QStringList ids;
        for (const SearchMessageResult &r : holder->results()) ids.append(r.messageId);
        return ids;
    }
    // Counts from the start of the test, so tests with several rounds compare it with an earlier
    // count.
    int searches() const { return client.count("search.messages"); }
    // The delayed way in: the search starts once the typing has paused.
    void type(const QString &query) { holder->scheduleSearch(query, MessageSearchScope::space, "s1"); }
    // The immediate way in, run to its end before it returns.
    void searchNow(const QString &query) { runTask(holder->searchNow(query, MessageSearchScope::space, "s1", std::nullopt)); }
};

} // namespace

TEST_F(MessageSearchHolderTest, WaitsForTheTypingToPauseAndSearchesTheLastQueryOnce) {
    struct Keystrokes {
        const char *name;
        QStringList queries;
        QList<int> gapsMs;  // before each query after the first
        QStringList sent;
    };
    // The gaps lie around the 900 ms wait. Gaps of 300 and 899 ms each restart it, so just "dep"
    // is sent; a gap of 900 ms lets "de" go out first. A blank entry cancels the search that was
    // waiting.
    const Keystrokes cases[] = {
        {"three within the wait", {"d", "de", "dep"}, {300, 899}, {"dep"}},
        {"a pause longer than the wait", {"de", "dep"}, {900}, {"de", "dep"}},
        {"a blank last keystroke sends nothing", {"de", "  "}, {100}, {}},
    };
    for (const Keystrokes &c : cases) {
        SCOPED_TRACE(c.name);
        holder->clearResults();
        const int before = searches();
        for (int i = 0; i < c.queries.size(); ++i) {
            if (i > 0) clock.advance(Millis(c.gapsMs.at(i - 1)));
            type(c.queries.at(i));
        }
        clock.advance(MessageSearchProvider::kDebounce);
        pumpEvents();
        QStringList sent;
        // Skips the requests of earlier cases, which the client still has on record.
        for (const auto &r : client.requestsOf("search.messages").mid(before)) sent.append(r.payload->value("query").toString());
        EXPECT_EQ(sent, c.sent);
        clock.advance(31s);  // nothing of this case stays in the page cache
    }
}

// The two requests at the start are the first page and the further one. At 29 s both are still
// valid, and the query is matched without regard to case.
TEST_F(MessageSearchHolderTest, AnswersRepeatsFromTheCacheForThirtySeconds) {
    hitsPerQuery.insert("deploy+more", 1);
    searchNow("deploy");
    runTask(holder->loadMore());
    EXPECT_EQ(searches(), 2);
    clock.advance(29s);
    searchNow("DEPLOY");  // the same search in another case
    runTask(holder->loadMore());
    EXPECT_EQ(searches(), 2) << "first and further page from the cache";
    EXPECT_EQ(shown(), (QStringList{"deploy1", "deploy2", "deploy1p2", "deploy2p2"}));
    // The first page is now 60 s old and was last read 31 s ago, so its lifetime is over by either
    // measure.
    clock.advance(31s);
    searchNow("deploy");
    EXPECT_EQ(searches(), 3) << "expired";
}

// The cache is filled to its limit with pages 0 upward. Reading page 0 makes it the newest, so
// storing one page more pushes out page 1, and the size stays at the limit.
TEST(SearchPageCache, KeepsTheTwoHundredMostRecentlyUsedPages) {
    ManualClock clock;
    SearchPageCache cache(clock);
    auto key = [](int i) { return SearchPageCache::keyOf({MessageSearchScope::space, "s1", {}, QString::number(i), {}, false, {}}); };
    for (int i = 0; i < SearchPageCache::kCapacity; ++i) cache.store(key(i), SearchMessagesPage{});
    ASSERT_TRUE(cache.take(key(0)).has_value());  // 0 is now the most recently used
    cache.store(key(SearchPageCache::kCapacity), SearchMessagesPage{});
    EXPECT_EQ(cache.size(), SearchPageCache::kCapacity);
    EXPECT_TRUE(cache.take(key(0)).has_value());
    EXPECT_FALSE(cache.take(key(1)).has_value()) << "the least recently used went";
    EXPECT_TRUE(cache.take(key(SearchPageCache::kCapacity)).has_value());
    // The fields are joined in a fixed order with the true flag written as 1, so two searches
    // share a page when all their fields agree.
    EXPECT_EQ(SearchPageCache::keyOf({MessageSearchScope::conversation, "s1", "c1", "deploy", "u2", true, "p2"}),
              "conversation|s1|c1|deploy|u2|1|p2");
}

// The wait is taken from the exception's own value first, then from a number of seconds in its
// text, and otherwise set to 60 s. So "x 9s" with a value of 3000 ms gives 3, and "0s" counts as
// no number and gives 60. Any other error yields no cooldown.
TEST_F(MessageSearchHolderTest, ARateLimitHoldsSearchesBackAndCountsTheCooldownDown) {
    struct Failure {
        const char *name;
        std::function<std::shared_ptr<ApiException>()> error;
        std::optional<qint64> seconds;
    };
    const Failure cases[] = {
        {"seconds in the text", [] { return std::make_shared<UnknownApiException>("rate limit exceeded, retry in 12s"); }, 12},
        {"spelled out", [] { return std::make_shared<UnknownApiException>("Too Many Requests: wait 5 seconds"); }, 5},
        {"no number", [] { return std::make_shared<RateLimitException>("Rate limit exceeded", std::nullopt, std::nullopt); }, 60},
        {"a retry-after wins", [] { return std::make_shared<RateLimitException>("x 9s", Millis(3000), std::nullopt); }, 3},
        {"a zero is no duration", [] { return std::make_shared<UnknownApiException>("too many requests 0s"); }, 60},
        {"not a rate limit", [] { return std::make_shared<UnknownApiException>("index offline"); }, std::nullopt},
    };
    for (const Failure &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<Millis> cooldown = MessageSearchProvider::cooldownFor(*c.error());
        EXPECT_EQ(cooldown ? std::optional<qint64>(cooldown->count() / 1000) : std::nullopt, c.seconds);
    }

    // Through the service: its refusal reaches the holder as the rate-limit kind without a wait,
    // whatever wait its text names, so the holder's own 60 s are counted down.
    struct Refusal {
        const char *error;
        int seconds;
    };
    for (const Refusal &r : {Refusal{"rate limit exceeded, retry in 12s", 60}, Refusal{"Too many requests", 60}}) {
        SCOPED_TRACE(r.error);
        holder->clearResults();
        const int before = searches();
        failures.insert("deploy", r.error);
        searchNow("deploy");
        ASSERT_TRUE(holder->isInCooldown());
        EXPECT_EQ(holder->cooldownText(), QStringLiteral("Слишком много запросов. Поиск снова через %1 с").arg(r.seconds));
        // After 2.5 s there are 57.5 s left, and the text says 58: the remaining time is rounded
        // up, so it does not show 0 while searches are still held back.
        clock.advance(2500ms);
        EXPECT_EQ(holder->cooldownText(), QStringLiteral("Слишком много запросов. Поиск снова через %1 с").arg(r.seconds - 2));
        searchNow("other");
        // The one search counted is the refused "deploy"; "other" was stopped before it reached
        // the service.
        EXPECT_EQ(searches(), before + 1) << "held back";
        // Together with the 2.5 s above this makes 60.5 s, just past the end of the cooldown.
        clock.advance(std::chrono::seconds(r.seconds - 2));
        EXPECT_FALSE(holder->isInCooldown());
        EXPECT_EQ(holder->cooldownText(), "");
        searchNow("other");
        EXPECT_EQ(shown(), (QStringList{"other1", "other2"}));
        clock.advance(31s);  // the next round asks the service again
    }
}

// Hits stay only under the query they were found for.
TEST_F(MessageSearchHolderTest, AFailedOrHeldBackQueryNeverShowsThePreviousQuerysHits) {
    searchNow("alpha");
    ASSERT_EQ(shown(), (QStringList{"alpha1", "alpha2"}));
    failures.insert("beta", "index offline");
    searchNow("beta");
    EXPECT_EQ(shown(), QStringList{}) << "failed";

    hitsPerQuery.insert("gamma+more", 2);
    searchNow("gamma");
    // Set after the first page has arrived, so the further page is the one that is refused.
    failures.insert("gamma", "too many requests");  // the further page hits the limit
    // Lets the first page of "gamma" expire in the cache. When the query is repeated during the
    // cooldown, its hits can then come just from what the holder kept.
    clock.advance(31s);
    runTask(holder->loadMore());
    ASSERT_TRUE(holder->isInCooldown());
    searchNow("gamma");
    EXPECT_EQ(shown(), (QStringList{"gamma1", "gamma2"})) << "held back, the same query keeps its hits";
    searchNow("delta");
    EXPECT_EQ(shown(), QStringList{}) << "held back, another query shows none";
    EXPECT_FALSE(holder->hasMore());
}

// The replies arrive in reverse order: "beta" first, then the older "alpha". The late one has to
// be ignored, or the list would show hits for a query the user has already replaced.
TEST_F(MessageSearchHolderTest, OvertakenRepliesChangeNothing) {
    client.holdReplies("search.messages");
    Pending<void> older(holder->searchNow("alpha", MessageSearchScope::space, "s1", std::nullopt));
    Pending<void> newer(holder->searchNow("beta", MessageSearchScope::space, "s1", std::nullopt));
    client.releaseNewest("search.messages");
    ASSERT_TRUE(spinUntil([&] { return newer.done(); }));
    client.releaseOldest("search.messages");
    ASSERT_TRUE(spinUntil([&] { return older.done(); }));
    EXPECT_EQ(shown(), (QStringList{"beta1", "beta2"}));

    // An operators-only query empties at once; the reply still in flight changes nothing.
    Pending<void> inFlight(holder->searchNow("gamma", MessageSearchScope::space, "s1", std::nullopt));
    // No text is left to search for once the operator is taken out, so no request is sent and the
    // call can end although replies are being held.
    searchNow("has:attachment");
    EXPECT_EQ(shown(), QStringList{});
    client.release("search.messages");
    ASSERT_TRUE(spinUntil([&] { return inFlight.done(); }));
    EXPECT_EQ(shown(), QStringList{});
    // The overtaken request must not leave the loading state switched on.
    EXPECT_FALSE(holder->isLoading());
}

TEST_F(MessageSearchHolderTest, FurtherPagesAddEachHitOnceAndOnlyOneRequestAtATime) {
    hitsPerQuery.insert("x+more", 1);
    // The second page repeats b from the first and has c twice, covering overlap between pages as
    // well as doubles within one.
    client.setHandler("search.messages", [](const FakeWebSocketClient::Request &r) {
        const bool first = r.payload->value("cursor").toString().isEmpty();
        QJsonArray results = first ? QJsonArray{hit("a"), hit("b")} : QJsonArray{hit("b"), hit("c"), hit("c"), hit("d")};
        QJsonObject payload{{"results", results}};
        if (first) payload.insert("next_cursor", "p2");
        return QJsonObject{{"type", "search.messages.response"}, {"payload", payload}};
    });
    searchNow("x");
    client.holdReplies("search.messages");
    Pending<void> more(holder->loadMore());
    // This call finds a page already being loaded and ends at once, without a request. Two
    // searches are therefore counted below: the first page and one further page.
    Pending<void> twice(holder->loadMore());
    EXPECT_TRUE(twice.done());
    client.release("search.messages");
    ASSERT_TRUE(spinUntil([&] { return more.done(); }));
    EXPECT_EQ(searches(), 2);
    EXPECT_EQ(shown(), (QStringList{"a", "b", "c", "d"}));
    EXPECT_FALSE(holder->hasMore());
}

// An author must match by the whole user name, so "annabel" does not answer for "ann". With no
// such member the list is empty and no search is sent, since searching without the author would
// show other people's messages.
TEST_F(MessageSearchHolderTest, AnAuthorNotFoundIsLookedUpAgainAfterAWhile) {
    spaceMembers = QJsonArray{QJsonObject{{"user_id", "u9"}, {"username", "annabel"}}};  // only begins with the name
    searchNow("deploy from:@Ann");
    EXPECT_EQ(shown(), QStringList{});
    EXPECT_EQ(searches(), 0);
    // Another query and another spelling of the same name, so the remembered answer belongs to the
    // name and ignores its case.
    searchNow("release from:@ann");
    EXPECT_EQ(client.count("space.members"), 1) << "remembered as not found";

    spaceMembers.append(QJsonObject{{"user_id", "u2"}, {"username", "ann"}});  // joined meanwhile
    // A wait of exactly the lifetime is enough for the name to be looked up again.
    clock.advance(Millis(SearchAuthorResolver::kNotFoundLifetimeMs));
    searchNow("deploy from:@ann");
    EXPECT_EQ(client.count("space.members"), 2);
    ASSERT_EQ(searches(), 1);
    EXPECT_EQ(client.requestsOf("search.messages").last().payload->value("from_user_id").toString(), "u2");
    searchNow("other from:@ANN");
    EXPECT_EQ(client.count("space.members"), 2) << "a found member is kept";
}

// The two searches are stopped at different points: one waits for its hits, the other for the
// member lookup that comes before its search. Both have to notice after the reply that the holder
// is gone and finish without an error.
TEST_F(MessageSearchHolderTest, AHolderGoneWhileASearchWaitsIsLeftAlone) {
    client.holdReplies("search.messages");
    client.holdReplies("space.members");
    Pending<void> plain(holder->searchNow("alpha", MessageSearchScope::space, "s1", std::nullopt));
    Pending<void> byAuthor(holder->searchNow("beta from:@ann", MessageSearchScope::space, "s1", std::nullopt));
    holder.reset();
    client.release("search.messages");
    client.release("space.members");
    EXPECT_TRUE(spinUntil([&] { return plain.done() && byAuthor.done(); }));
    EXPECT_FALSE(plain.failed());
    EXPECT_FALSE(byAuthor.failed());
}
