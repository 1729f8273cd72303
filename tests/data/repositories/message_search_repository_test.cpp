/*
 * Takes a message search through its whole path: typed text is parsed into a query,
 * SearchMessagesUseCase checks scope and author, MessageRepositoryImpl sends "search.messages",
 * and the reply comes back as a page of hits or a failed Result. The fake client supplies replies
 * and records requests, so the tests can also show that a refused search sends nothing. The manual
 * clock stands still throughout, which gives hits without a time a predictable one.
 */
#include "core/config/api_config.h"
#include "core/exceptions/api_exception.h"
#include "core/logging/api_logger.h"
#include "data/repositories/message_repository_impl.h"
#include "domain/use_cases/search/search_messages_use_case.h"

#include "async_helpers.h"
#include "fake_websocket_client.h"
#include "json_helpers.h"
#include "manual_clock.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace vintorra;
using vintorra::testing::FakeWebSocketClient;
using vintorra::testing::jsonObject;
using vintorra::testing::ManualClock;
using vintorra::testing::runTask;

namespace {

// Both helpers that run a search go through the use case, so the repository is never called
// directly; it must be declared before the use case that is given it.
class MessageSearchRequestTest : public ::testing::Test {
protected:
    ManualClock clock;
    FakeWebSocketClient client;
    ApiLogger logger{LogLevel::error};
    MessageRepositoryImpl repo{client, ApiConfig{}, logger, clock};
    SearchMessagesUseCase useCase{repo};

    // Takes the parsed value without checking for failure, so it suits only text that parseQuery
    // accepts.
    ParsedSearchQuery parsed(const char *typed) { return SearchMessagesUseCase::parseQuery(QString::fromUtf8(typed)).value(); }
    // The author's ID is passed beside the typed text, because "from:@b" holds just a username. An
    // absent author means no filter was resolved or needed; an empty one means that the lookup
    // failed.
    Result<SearchMessagesPage> run(std::optional<QString> conversation, std::optional<QString> author, const char *typed,
                                   std::optional<QStringList> spaces, std::optional<QString> cursor = std::nullopt) {
        return runTask(useCase.execute(std::move(conversation), std::move(author), parsed(typed), std::move(spaces), std::move(cursor)));
    }
    // QJsonObject keeps its keys sorted, so the compact text is the same on each run and expected
    // texts must list their keys alphabetically.
    QByteArray lastPayload() const {
        return QJsonDocument(client.requests().last().payload.value_or(QJsonObject())).toJson(QJsonDocument::Compact);
    }
};

} // namespace

TEST_F(MessageSearchRequestTest, SendsOnlyTheKeysItsFiltersNeed) {
    // An empty reply is a valid page without hits, which is enough here as only the request is
    // examined.
    client.replyWith("search.messages", QJsonObject{});
    struct Case {
        const char *name;
        std::function<void()> call;
        const char *payload;  // compact, in the order the keys are written
    };
    // In the third case the filters leave the query text: "deploy from:@b has:attachment" sends
    // "deploy", has_attachments true and the resolved ID u2 as from_user_id. The cursor " cur " is
    // trimmed to "cur", and one of spaces only is treated as absent.
    const Case cases[] = {
        {"space scope, words only", [&] { run(std::nullopt, std::nullopt, "deploy", QStringList{"s1"}); },
         R"({"limit":30,"query":"deploy","space_ids":["s1"]})"},
        {"conversation only, no space list", [&] { run(QString("c1"), std::nullopt, "deploy", std::nullopt); },
         R"({"conversation_id":"c1","limit":30,"query":"deploy"})"},
        {"every filter and a padded cursor",
         [&] { run(QString("c1"), QString("u2"), "deploy from:@b has:attachment", QStringList{"s1"}, QString(" cur ")); },
         R"({"conversation_id":"c1","cursor":"cur","from_user_id":"u2","has_attachments":true,"limit":30,"query":"deploy","space_ids":["s1"]})"},
        {"blank cursor and empty conversation stay out",
         [&] { run(QString(""), std::nullopt, "x", QStringList{"s1"}, QString("  ")); },
         R"({"limit":30,"query":"x","space_ids":["s1"]})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.call();
        // Requests pile up over the cases and the newest is compared. As the expected payloads all
        // differ, a case that sent nothing would be caught by its predecessor's payload.
        EXPECT_EQ(lastPayload(), QByteArray(c.payload));
    }
}

// An empty conversation ID and an empty space list together count as no scope. In the second call
// the scope is fine, but the text names an author whose ID is empty, so searching without that
// filter is refused.
TEST_F(MessageSearchRequestTest, RefusesWithoutScopeOrResolvedAuthorBeforeAnyRequest) {
    const Result<SearchMessagesPage> noScope = run(QString(""), std::nullopt, "x", QStringList{});
    EXPECT_EQ(noScope.errorMessage(), "search scope is required (space_ids or conversation_id)");
    const Result<SearchMessagesPage> unresolved = run(std::nullopt, QString(""), "x from:@ann", QStringList{"s1"});
    EXPECT_EQ(unresolved.errorMessage(), "from:@username filter could not be resolved");
    EXPECT_TRUE(client.requests().isEmpty());
}

TEST_F(MessageSearchRequestTest, ReadsHitsAndTurnsReplyErrorsIntoKinds) {
    client.replyWith("search.messages", jsonObject(R"({"results": [
        {"message_id": "m1", "conversation_id": "c1", "space_id": "s1", "author_name": "ann", "text": "deploy &amp; go",
         "msg_index": 7.0, "sent_at": {"seconds": 1700000000}, "attachments": [{"file_id": "f1", "file_name": "a.pdf"}, 3]},
        {"conversation_id": "c1", "text": "no id"},
        5,
        {"message_id": "m2", "conversation_id": "c2", "author_last_name": "Lee", "author_first_name": "", "attachments": "x"},
        {"message_id": "m3"}
    ]})"));
    const Result<SearchMessagesPage> page = run(std::nullopt, std::nullopt, "deploy", QStringList{"s1"});
    ASSERT_TRUE(page.isSuccess()) << page.errorMessage().toStdString();
    // Two of five entries remain. One has no message_id, one is the number 5, and m3 has no
    // conversation_id; each is dropped without failing the page.
    ASSERT_EQ(page.value().results.size(), 2);
    const SearchMessageResult &first = page.value().results.at(0);
    EXPECT_EQ(first.messageId, "m1");
    // The reply's 7.0 is accepted as the whole number 7.
    EXPECT_EQ(first.msgIndex, 7);
    EXPECT_EQ(first.sentAt.toSecsSinceEpoch(), 1700000000);
    // The entity stays as it was sent; nothing at this level turns "&amp;" into "&".
    EXPECT_EQ(first.text, "deploy &amp; go");
    EXPECT_EQ(first.authorDisplayName(), "ann");
    // The stray 3 beside the file is skipped.
    ASSERT_EQ(first.attachments.size(), 1);
    const SearchMessageResult &second = page.value().results.at(1);
    // With no author_name and an empty first name, the last name stands alone without a leading
    // space.
    EXPECT_EQ(second.authorDisplayName(), "Lee");
    // Attachments given as text read as none, and the hit is kept.
    EXPECT_FALSE(second.hasAttachments());
    // This hit has no sent_at, so the clock's present time in the local zone takes its place.
    EXPECT_EQ(second.sentAt, clock.now().toLocalTime());
    EXPECT_TRUE(page.value().nextCursor.isEmpty());

    struct ErrorCase {
        const char *name;
        QJsonObject reply;
        const char *kind;
        const char *message;
        // The wait a rate limit carries, in seconds; -1 for none.
        int retryAfterSeconds = -1;
    };
    // The rate limit is recognised from the error text, whatever its case, and gets a fixed
    // message. Other errors keep their text. A message_id of 5 fails the whole reply, whereas a
    // missing one drops just its entry.
    const ErrorCase errors[] = {
        {"rate limit in any case", QJsonObject{{"error", "TOO MANY REQUESTS, slow down"}}, "RateLimitException", "Rate limit exceeded"},
        // The refusal carries no wait of its own, whatever its text names.
        {"rate limit exceeded", QJsonObject{{"error", "Rate limit exceeded (30s)"}}, "RateLimitException", "Rate limit exceeded"},
        {"a named wait is not carried", QJsonObject{{"error", "rate limit exceeded, retry in 7s"}}, "RateLimitException",
         "Rate limit exceeded"},
        {"another error keeps its text", QJsonObject{{"error", "index offline"}}, "UnknownApiException", "index offline"},
        {"a wrong kind makes the reply malformed", QJsonObject{{"results", QJsonArray{QJsonObject{{"message_id", 5}}}}},
         "UnknownApiException", "Failed to search messages: "},
    };
    for (const ErrorCase &e : errors) {
        SCOPED_TRACE(e.name);
        client.replyWith("search.messages", e.reply);
        const Result<SearchMessagesPage> failed = run(std::nullopt, std::nullopt, "deploy", QStringList{"s1"});
        ASSERT_TRUE(failed.isFailure());
        EXPECT_EQ(failed.error().kindName(), e.kind);
        EXPECT_TRUE(failed.errorMessage().startsWith(QString::fromUtf8(e.message))) << failed.errorMessage().toStdString();
        // A cast of the pointer gives null for other kinds, where a cast of the reference would
        // throw.
        const auto *rateLimit = dynamic_cast<const RateLimitException *>(&failed.error());
        const std::optional<std::chrono::milliseconds> wait = rateLimit ? rateLimit->retryAfter() : std::nullopt;
        // Turns an absent wait into -1 so that one comparison serves every case; for "retry in 7s"
        // the expected value is therefore -1, not 7.
        EXPECT_EQ(wait ? int(std::chrono::duration_cast<std::chrono::seconds>(*wait).count()) : -1, e.retryAfterSeconds);
    }
}
