// One picker tab's state over the real repository and a scripted client: the search pause, paging,
// favourites put back on refusal, stale answers dropped, and the unavailable meme service.
#include "core/config/api_config.h"
#include "core/logging/api_logger.h"
#include "data/repositories/meme_repository_impl.h"
#include "domain/use_cases/memes/get_meme_categories_use_case.h"
#include "domain/use_cases/memes/get_recent_memes_use_case.h"
#include "domain/use_cases/memes/get_trending_memes_use_case.h"
#include "domain/use_cases/memes/search_memes_use_case.h"
#include "domain/use_cases/memes/toggle_meme_favorite_use_case.h"
#include "presentation/providers/memes/meme_item_list_model.h"
#include "presentation/providers/memes/meme_provider.h"

#include "async_helpers.h"
#include "fake_websocket_client.h"
#include "manual_clock.h"

#include <QJsonArray>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// A page answer: items "<prefix>1".."<prefix>n", the page and the more-pages flag.
QJsonObject pageOf(const QString &prefix, int count, int page, bool hasMore, int first = 1) {
    // Numbering starts at `first`, so later pages can carry on from earlier ones: 24 items with
    // first = 25 give ids 25 to 48.
    QJsonArray items;
    for (int i = first; i < first + count; ++i)
        items.append(QJsonObject{{"id", prefix + QString::number(i)}, {"title", prefix}, {"thumbnail_url", "https://m/" + prefix}});
    return {{"items", items}, {"page", page}, {"has_more", hasMore}};
}

// Keeps the order of the list, so comparing the result checks positions as well as content.
QStringList idsOf(const MemeProvider &p) {
    QStringList ids;
    for (const ContentItem &i : p.itemList()) ids << i.id;
    return ids;
}

// Client and provider are handed the same manual clock, so the tests move time by hand and the
// search pause never waits in real time.
struct MemeProviderTest : ::testing::Test {
    ManualClock clock;
    FakeWebSocketClient client{&clock};
    ApiLogger logger;
    ApiConfig config;
    MemeRepositoryImpl repo{client, config, logger};
    SearchMemesUseCase search{repo};
    GetTrendingMemesUseCase trending{repo};
    GetMemeCategoriesUseCase categories{repo};
    GetRecentMemesUseCase recent{repo};
    ToggleMemeFavoriteUseCase toggle{repo};
    // This initializer calls makeProvider(), which reads the use cases and the clock. It has to
    // stay declared below them, or it would use members that are not yet built.
    std::unique_ptr<MemeProvider> provider = makeProvider();

    std::unique_ptr<MemeProvider> makeProvider() {
        return std::make_unique<MemeProvider>(MemeProvider::Dependencies{search, trending, categories, recent, toggle, clock});
    }

    // The provider already exists when this body runs. That is enough, because the handlers only
    // have to be in place before open() starts the first requests.
    MemeProviderTest() {
        client.setHandler("meme.trending", [](const auto &r) {
            const int page = r.payload->value("page").toInt();
            // Three pages of 24 items, 72 in all. Page 2 starts at (2 - 1) * 24 + 1 = 25 and still
            // reports more; page 3 starts at 49 and does not, since 3 < 3 is false.
            return QJsonObject{{"payload", pageOf("t", 24, page, page < 3, (page - 1) * 24 + 1)}};
        });
        // The ids are built from the query, so "cat" gives cat1 to cat3 and the list on show
        // reveals which search was answered.
        client.setHandler("meme.search", [](const auto &r) {
            return QJsonObject{{"payload", pageOf(r.payload->value("query").toString(), 3, 1, false)}};
        });
    }
    void open() {
        provider->initialize("gifs");
        pumpEvents();
    }
};

// For categories and recent items only the sending of the request is checked; this fixture scripts
// no answer for them. The model's row count has to agree with the provider's own count.
TEST_F(MemeProviderTest, OpeningLoadsTrendingAndAsksForCategoriesAndRecent) {
    open();
    EXPECT_EQ(client.count("meme.trending"), 1);
    EXPECT_EQ(client.count("meme.categories"), 1);
    EXPECT_EQ(client.count("meme.recent"), 1);
    EXPECT_EQ(provider->contentType(), "gifs");
    EXPECT_EQ(provider->count(), 24);
    EXPECT_EQ(provider->itemsModel()->rowCount(), 24);
    EXPECT_TRUE(provider->hasMore());
    EXPECT_FALSE(provider->isLoading());
}

TEST_F(MemeProviderTest, TypingSearchesOnceAfterTheLastKeystroke) {
    open();
    // The keystrokes are 300 ms apart and 900 ms pass in all, so a pause counted from the first
    // one would already have fired. Only 300 ms have gone by since the last when the count is
    // checked; another 200 ms make it 500 and send the search. The trailing space of "cat " is
    // trimmed before sending.
    for (const char *text : {"c", "ca", "cat "}) {
        provider->search(text);
        clock.advance(300ms);
        pumpEvents();
    }
    EXPECT_EQ(client.count("meme.search"), 0);
    clock.advance(200ms);
    pumpEvents();
    ASSERT_EQ(client.count("meme.search"), 1);
    EXPECT_EQ(client.requestsOf("meme.search").first().payload->value("query"), "cat");
    EXPECT_EQ(provider->query(), "cat");
    EXPECT_EQ(idsOf(*provider), (QStringList{"cat1", "cat2", "cat3"}));

    // Blank text: trending at once, and the search still waiting never comes.
    provider->search("dog");
    // Three spaces count as an empty query. The trending count below is 2: one request from open()
    // and one from here.
    provider->search("   ");
    pumpEvents();
    EXPECT_EQ(client.count("meme.trending"), 2);
    EXPECT_EQ(provider->query(), "");
    // A full second is longer than the pause, so a "dog" search that had survived the clearing
    // would show up in the count.
    clock.advance(1s);
    pumpEvents();
    EXPECT_EQ(client.count("meme.search"), 1);
    EXPECT_EQ(provider->count(), 24);
}

TEST_F(MemeProviderTest, AnswersToSupersededListingsAreDropped) {
    open();
    client.holdReplies("meme.search");
    client.holdReplies("meme.trending");

    struct Case {
        const char *name;
        std::function<void()> steps;  // two listings asked for, the second is the one that counts
        std::function<void()> answer;  // replies, the older one last
        QStringList shown;
    };
    // The idsOf() call in the last row runs while this table is being built, before any step, so
    // it captures the 24 trending items loaded by open().
    const std::vector<Case> cases = {
        {"older search answers last",
         [&] {
             // Advancing 500 ms after each text runs the pause out, so "ca" and "cat" become two
             // requests instead of being merged into one.
             provider->search("ca");
             clock.advance(500ms);
             provider->search("cat");
             clock.advance(500ms);
         },
         [&] {
             // The newer answer is applied first. The older one then arrives as the last word and
             // would replace the list if arrival order decided.
             client.releaseNewest("meme.search");
             pumpEvents();
             client.releaseOldest("meme.search");
         },
         {"cat1", "cat2", "cat3"}},
        {"search answers after the field was cleared",
         [&] {
             // The "dog" request is due before the field is cleared, so cancelling the pause is no
             // longer enough; its answer has to be ignored on arrival.
             provider->search("dog");
             clock.advance(500ms);
             provider->search("");
         },
         [&] {
             client.releaseNewest("meme.trending");
             pumpEvents();
             client.releaseOldest("meme.search");
         },
         idsOf(*provider)},
    };
    for (const Case &c : cases) {
        c.steps();
        pumpEvents();
        c.answer();
        pumpEvents();
        EXPECT_EQ(idsOf(*provider), c.shown) << c.name;
        EXPECT_FALSE(provider->isLoading()) << c.name;
        // With nothing left on hold, the stale answer really was delivered and dropped, and the
        // list is not right merely because it is still waiting.
        EXPECT_EQ(client.heldCount("meme.search") + client.heldCount("meme.trending"), 0) << c.name;
    }
}

TEST_F(MemeProviderTest, FurtherPagesAppendUntilTheServiceSaysNoMore) {
    open();
    struct Case {
        const char *name;
        std::function<void()> before;
        int expectedRequests;  // further trending requests sent by one loadMore
        int count;
        int page;
        bool hasMore;
    };
    // The rows build on one another and cannot be reordered: the count goes from 24 to 48 to 72,
    // and the last row relies on page 3 having reported no more.
    const std::vector<Case> cases = {
        {"second page", [] {}, 1, 48, 2, true},
        {"third and last page", [] {}, 1, 72, 3, false},
        {"nothing after the last page", [] {}, 0, 72, 3, false},
    };
    for (const Case &c : cases) {
        c.before();
        const int sent = client.count("meme.trending");
        runTask(provider->loadMoreNow());
        EXPECT_EQ(client.count("meme.trending") - sent, c.expectedRequests) << c.name;
        EXPECT_EQ(provider->count(), c.count) << c.name;
        EXPECT_EQ(provider->itemsModel()->rowCount(), c.count) << c.name;
        EXPECT_EQ(provider->currentPage(), c.page) << c.name;
        EXPECT_EQ(provider->hasMore(), c.hasMore) << c.name;
    }
    // Entry 0 is the request made by open(), so the further pages are entries 1 and 2.
    const auto pages = client.requestsOf("meme.trending");
    EXPECT_EQ(pages.at(1).payload->value("page"), 2);
    EXPECT_EQ(pages.at(2).payload->value("page"), 3);
}

TEST_F(MemeProviderTest, AFailedOrStalePageChangesNothing) {
    open();
    client.replyError("meme.trending", "busy");
    runTask(provider->loadMoreNow());
    EXPECT_EQ(provider->count(), 24);
    EXPECT_TRUE(provider->hasMore());  // scrolling asks for the same page again
    // A failed further page stays silent, unlike a failed search, which puts its text in the
    // error.
    EXPECT_TRUE(provider->error().has_value() == false);
    EXPECT_FALSE(provider->isLoadingMore());

    // One page at a time; a page of the trending listing that arrives after a search replaced it is dropped.
    client.setHandler("meme.trending", [](const auto &) { return QJsonObject{{"payload", pageOf("late", 24, 2, true)}}; });
    client.holdReplies("meme.trending");
    // The second call comes while the first page is still outstanding and must not send another
    // request, so one held reply is expected.
    provider->loadMore();
    provider->loadMore();
    pumpEvents();
    EXPECT_EQ(client.heldCount("meme.trending"), 1);
    EXPECT_TRUE(provider->isLoadingMore());
    provider->search("cat");
    clock.advance(500ms);
    pumpEvents();
    // The page now arrives for a listing that is gone. Appending it would put "late" items behind
    // the cat results.
    client.release("meme.trending");
    pumpEvents();
    EXPECT_EQ(idsOf(*provider), (QStringList{"cat1", "cat2", "cat3"}));
    // The flag has to be clear even though the page was dropped; left set, it could block later
    // paging in the search results.
    EXPECT_FALSE(provider->isLoadingMore());
}

TEST_F(MemeProviderTest, FavouritesShowAtOnceAndFollowTheServiceAnswer) {
    open();
    struct Case {
        const char *name;
        std::function<QJsonObject()> reply;  // throws for a failure
        bool shownWhileWaiting;
        bool shownAfter;
    };
    // Whatever the outcome, the tap shows at once. Afterwards the service's value counts, and a
    // refusal or a lost connection restores the earlier state.
    const std::vector<Case> cases = {
        {"service agrees", [] { return QJsonObject{{"payload", QJsonObject{{"is_favorite", true}}}}; }, true, true},
        {"service answers otherwise", [] { return QJsonObject{{"payload", QJsonObject{{"is_favorite", false}}}}; }, true, false},
        {"service refuses", [] { return QJsonObject{{"payload", QJsonObject{{"error", "nope"}}}}; }, true, false},
        {"connection fails", []() -> QJsonObject { throw NetworkException("offline"); }, true, false},
    };
    for (const Case &c : cases) {
        // The handler holds a reference to the row, which stays valid because `cases` lives until
        // the end of the test.
        client.setHandler("meme.toggle_favorite", [&c](const auto &) { return c.reply(); });
        client.holdReplies("meme.toggle_favorite");
        const int before = client.count("meme.toggle_favorite");
        provider->toggleFavorite("t1");
        pumpEvents();
        provider->toggleFavorite("t1");  // a second tap while the first is in flight is ignored
        pumpEvents();
        EXPECT_EQ(client.count("meme.toggle_favorite") - before, 1) << c.name;
        EXPECT_EQ(provider->item("t1")->isFavorite, c.shownWhileWaiting) << c.name;
        // t1 is the first trending item, hence row 0. The view reads the flag through the model,
        // so the model has to follow the optimistic change too.
        EXPECT_EQ(provider->itemsModel()->data(provider->itemsModel()->index(0), MemeItemListModel::IsFavoriteRole).toBool(),
                  c.shownWhileWaiting)
            << c.name;
        client.release("meme.toggle_favorite");
        pumpEvents();
        EXPECT_EQ(provider->item("t1")->isFavorite, c.shownAfter) << c.name;
        // Back to not favourite for the next case.
        if (provider->item("t1")->isFavorite) {
            // Reached after the first row alone, since the others end as not favourite. Skipping
            // it would make the next toggle switch the flag off instead of on.
            client.setHandler("meme.toggle_favorite", [](const auto &) { return QJsonObject{{"payload", QJsonObject{{"is_favorite", false}}}}; });
            runTask(provider->toggleFavoriteNow(*provider->item("t1")));
        }
    }
}

TEST_F(MemeProviderTest, AnUnavailableServiceSwitchesTheTabOffWithoutAnError) {
    open();
    // The code is what makes the difference: with it the tab goes off and no error is set, while
    // the reply without a code further down becomes a visible error.
    client.replyWith("meme.search", QJsonObject{{"error", "down"}, {"code", "SERVICE_UNAVAILABLE"}});
    provider->search("cat");
    clock.advance(500ms);
    pumpEvents();
    EXPECT_FALSE(provider->isAvailable());
    EXPECT_FALSE(provider->error().has_value());
    EXPECT_EQ(provider->count(), 24);  // the items stay

    // Another failure shows its text; the next good first page makes the service available again.
    client.replyWith("meme.search", QJsonObject{{"error", "bad query"}});
    provider->search("dog");
    clock.advance(500ms);
    pumpEvents();
    // The text on show carries the request name in front of the service's message.
    EXPECT_EQ(provider->errorText(), "meme.search: bad query");
    // Any good first page will do, not just a repeated search: trending both restores availability
    // and clears the error of the failed "dog" search.
    runTask(provider->loadTrendingNow());
    EXPECT_TRUE(provider->isAvailable());
    EXPECT_FALSE(provider->error().has_value());
}

TEST_F(MemeProviderTest, NothingIsToldAfterDispose) {
    open();
    client.holdReplies("meme.trending");
    // Two kinds of pending work exist at dispose: a trending request waiting for its reply, and a
    // search still inside its pause.
    provider->loadTrending();
    provider->search("cat");
    pumpEvents();
    // The spy is attached after both calls, so their own change signals are not counted.
    QSignalSpy told(provider.get(), &MemeProvider::changed);
    provider->dispose();
    client.release("meme.trending");
    clock.advance(1s);
    pumpEvents();
    EXPECT_EQ(told.count(), 0);
    EXPECT_EQ(client.count("meme.search"), 0);

    // Dropped while a request runs: the late answer touches nothing.
    client.holdReplies("meme.trending");
    // The new provider is built before the assignment destroys the disposed one.
    provider = makeProvider();
    provider->initialize("stickers");
    pumpEvents();
    EXPECT_EQ(client.heldCount("meme.trending"), 1);
    // This one is destroyed without dispose() while its request is still open. No expectation
    // follows the release: the test passes if the late reply does not reach the destroyed object,
    // and a mistake here would show as a crash or a sanitizer report.
    provider.reset();
    client.release("meme.trending");
    pumpEvents();
}

} // namespace
