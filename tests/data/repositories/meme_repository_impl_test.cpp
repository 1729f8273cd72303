// The "meme." requests: what each sends, how replies and failures are read, and the use cases'
// checks and wrapping.
#include "core/config/api_config.h"
#include "core/exceptions/api_exception.h"
#include "core/logging/api_logger.h"
#include "data/repositories/meme_repository_impl.h"
#include "domain/use_cases/memes/get_meme_categories_use_case.h"
#include "domain/use_cases/memes/get_recent_memes_use_case.h"
#include "domain/use_cases/memes/get_trending_memes_use_case.h"
#include "domain/use_cases/memes/record_meme_usage_use_case.h"
#include "domain/use_cases/memes/search_memes_use_case.h"
#include "domain/use_cases/memes/toggle_meme_favorite_use_case.h"

#include "async_helpers.h"
#include "fake_websocket_client.h"
#include "json_helpers.h"
#include "log_capture.h"

#include <gtest/gtest.h>

using namespace vintorra;
using vintorra::testing::FakeWebSocketClient;
using vintorra::testing::jsonObject;
using vintorra::testing::LogCapture;
using vintorra::testing::runTask;

namespace {

// Runs the six meme use cases against a repository whose socket is a fake, so a call goes from use
// case to MemeRepositoryImpl to FakeWebSocketClient and back. A test scripts the reply or the
// thrown exception per request type first, then runs the use case with runTask and looks at the
// result, the recorded requests or the captured log. Members are built in the order they are
// declared, so client, logger and config must stay above the repository, and the repository above
// the use cases. Google Test makes a new fixture for each test, so scripts and recorded requests
// don't carry over.
struct MemeRequests : ::testing::Test {
    FakeWebSocketClient client;
    ApiLogger logger;
    ApiConfig config;
    MemeRepositoryImpl repo{client, config, logger};
    GetTrendingMemesUseCase trending{repo};
    SearchMemesUseCase search{repo};
    ToggleMemeFavoriteUseCase toggle{repo};
    GetRecentMemesUseCase recent{repo};
    GetMemeCategoriesUseCase categories{repo};
    RecordMemeUsageUseCase usage{repo};
};

// The search text is trimmed on its way ("  cat  " goes out as "cat"), while the item ID is not: "
// id1" keeps its space in the payload. The sizes 24 and 30 are not passed here; they are supplied
// below the use case's caller.
TEST_F(MemeRequests, EachOperationSendsItsPayloadWithTheRequestTimeOut) {
    runTask(trending.execute("gifs", 3));
    runTask(search.execute("stickers", "  cat  ", 2));
    runTask(recent.execute("gifs"));
    runTask(categories.execute("stickers"));
    runTask(toggle.execute(" id1"));
    runTask(usage.execute("id2"));

    struct Case {
        const char *type;
        const char *payload;
    };
    // Listed in the same order as the calls above, because request i is compared with case i.
    const Case cases[] = {
        {"meme.trending", R"({"content_type": "gifs", "page": 3, "per_page": 24})"},
        {"meme.search", R"({"content_type": "stickers", "query": "cat", "page": 2, "per_page": 24})"},
        {"meme.recent", R"({"content_type": "gifs", "limit": 30})"},
        {"meme.categories", R"({"content_type": "stickers"})"},
        {"meme.toggle_favorite", R"({"item_id": " id1"})"},
        {"meme.record_usage", R"({"item_id": "id2"})"},
    };
    // Must stay an ASSERT: with more requests than cases the loop would index past the end of the
    // array.
    ASSERT_EQ(client.requests().size(), std::size(cases));
    for (qsizetype i = 0; i < client.requests().size(); ++i) {
        const auto &sent = client.requests().at(i);
        EXPECT_EQ(sent.type, cases[i].type);
        EXPECT_EQ(sent.payload, jsonObject(cases[i].payload)) << cases[i].type;
        EXPECT_EQ(sent.timeout, config.requestTimeout) << cases[i].type;
    }
}

// A part that is absent or not an object costs only itself. Of the four items, "junk" and 4 are
// dropped and two remain; the unknown content type "video" is read as gif; a missing page reads as
// 1 and a missing has_more as false.
TEST_F(MemeRequests, RepliesAreReadLeniently) {
    client.replyWith("meme.trending", jsonObject(R"({"items": [{"id": "a", "content_type": "sticker"}, "junk", 4,
                                                               {"id": "b", "content_type": "video"}]})"));
    const auto page = runTask(trending.execute("gifs"));
    ASSERT_TRUE(page.isSuccess()) << page.errorMessage().toStdString();
    ASSERT_EQ(page.value().items.size(), 2);
    EXPECT_EQ(page.value().items.at(0).contentType, MemeContentType::sticker);
    EXPECT_EQ(page.value().items.at(1).contentType, MemeContentType::gif);
    EXPECT_EQ(page.value().page, 1);
    EXPECT_FALSE(page.value().hasMore);

    // A blank error is no error.
    client.replyWith("meme.search", jsonObject(R"({"error": "  ", "code": "X", "page": 2, "has_more": true})"));
    const auto searched = runTask(search.execute("gifs", "x", 2));
    ASSERT_TRUE(searched.isSuccess());
    EXPECT_EQ(searched.value().page, 2);
    EXPECT_TRUE(searched.value().hasMore);

    // The second entry is an array, not an object, so it is skipped and one category is left.
    client.replyWith("meme.categories", jsonObject(R"({"categories": [{"id": "c1", "name": "Смешное", "emoji": "😂"}, []]})"));
    const auto found = runTask(categories.execute("gifs"));
    ASSERT_TRUE(found.isSuccess());
    ASSERT_EQ(found.value().size(), 1);
    EXPECT_EQ(found.value().first().emoji, "😂");
    // An empty reply is an empty list, not a failure.
    client.replyWith("meme.categories", {});
    EXPECT_TRUE(runTask(categories.execute("gifs")).value().isEmpty());

    // Without is_favorite in the reply the toggle reports false.
    client.replyWith("meme.toggle_favorite", {});
    EXPECT_FALSE(runTask(toggle.execute("a")).value());
    client.replyWith("meme.toggle_favorite", jsonObject(R"({"is_favorite": true})"));
    EXPECT_TRUE(runTask(toggle.execute("a")).value());
}

// The service's error, a thrown exception and an unreadable item each end as a failed Result,
// never as an exception out of runTask.
TEST_F(MemeRequests, FailuresKeepTheirKindAndText) {
    struct Case {
        const char *name;
        std::function<void()> script;
        const char *kind;
        QString messageStart;
        std::optional<QString> code;
    };
    // The code is trimmed before it is compared, so " SERVICE_UNAVAILABLE " gives a
    // ServerException with its own text. Another code is dropped: "X" leaves code() empty, and the
    // trimmed error follows the request type, as in "meme.trending: bad page". An id of 7 is an
    // object with a wrong value, which fails the whole reply, unlike the non-object items skipped
    // above. The time-out case has an empty messageStart, which matches any text, so there just
    // the kind and the missing code count.
    const std::vector<Case> cases = {
        {"service unavailable",
         [&] { client.replyWith("meme.trending", jsonObject(R"({"error": "down", "code": " SERVICE_UNAVAILABLE "})")); },
         "ServerException", "Сервис мемов временно недоступен", QStringLiteral("SERVICE_UNAVAILABLE")},
        {"other service error", [&] { client.replyWith("meme.trending", jsonObject(R"({"error": " bad page ", "code": "X"})")); },
         "UnknownApiException", "meme.trending: bad page", std::nullopt},
        {"error without code", [&] { client.replyWith("meme.trending", jsonObject(R"({"error": "oops"})")); },
         "UnknownApiException", "meme.trending: oops", std::nullopt},
        {"transport time-out",
         [&] { client.setHandler("meme.trending", [](const auto &) -> QJsonObject { throw TimeoutException::request("meme.trending", 45s); }); },
         "TimeoutException", "", std::nullopt},
        {"malformed item",
         [&] { client.replyWith("meme.trending", jsonObject(R"({"items": [{"id": 7}]})")); },
         "UnknownApiException", "meme.trending failed: ", std::nullopt},
    };
    for (const Case &c : cases) {
        // Replaces the script the previous case left for meme.trending.
        c.script();
        const auto result = runTask(trending.execute("gifs"));
        ASSERT_TRUE(result.isFailure()) << c.name;
        EXPECT_EQ(result.error().kindName(), c.kind) << c.name;
        EXPECT_TRUE(result.errorMessage().startsWith(c.messageStart)) << c.name << ": " << result.errorMessage().toStdString();
        EXPECT_EQ(result.error().code(), c.code) << c.name;
    }

    // Categories follow the same rule: a number as the name fails the reply under the request's
    // own prefix.
    client.replyWith("meme.categories", jsonObject(R"({"categories": [{"id": "c1", "name": 5}]})"));
    EXPECT_TRUE(runTask(categories.execute("gifs")).errorMessage().startsWith("meme.categories failed: "));
}

// A text of nothing but spaces counts as empty for both the query and the ID. The last check
// proves that neither call reached the client.
TEST_F(MemeRequests, UseCasesCheckTheirInputBeforeAnyRequest) {
    const auto blank = runTask(search.execute("gifs", "   "));
    EXPECT_EQ(blank.error().kindName(), "ValidationException");
    EXPECT_EQ(blank.errorMessage(), "Поисковый запрос не может быть пустым");
    const auto noId = runTask(toggle.execute(" "));
    EXPECT_EQ(noId.error().kindName(), "ValidationException");
    EXPECT_EQ(noId.errorMessage(), "ID элемента не может быть пустым");
    EXPECT_TRUE(client.requests().isEmpty());
}

// A refusal in the reply and a thrown exception are both swallowed, so runTask returns normally
// each time.
TEST_F(MemeRequests, RecordingUsageNeverFails) {
    client.replyError("meme.record_usage", "no such item");
    runTask(usage.execute("a"));
    client.setHandler("meme.record_usage", [](const auto &) -> QJsonObject { throw NetworkException("offline"); });
    // Created after the first call, so the expected line must come from the NetworkException.
    LogCapture log;
    runTask(usage.execute("a"));
    EXPECT_TRUE(log.contains("[MemeRepository] record_usage failed (ignored): "));
    // Two calls, two requests: a failed recording is not sent again.
    EXPECT_EQ(client.count("meme.record_usage"), 2);
}

} // namespace
