/*
 * Checks MessageRepositoryImpl at its border with the socket: the type, payload and time-out of
 * what it sends, and the value or exception it makes of what comes back. Tests script
 * FakeWebSocketClient per request type, start a repository call, and read either its value through
 * runTask or its exception through failureOf. Most are tables of cases run in a loop, so one
 * case's script is replaced by the next. The read mark's retries wait on ManualClock, which moves
 * only when a test advances it, so they are checked to the millisecond without real waiting.
 */
#include "core/config/api_config.h"
#include "core/exceptions/api_exception.h"
#include "core/logging/api_logger.h"
#include "data/repositories/message_repository_impl.h"

#include "api_failure.h"
#include "async_helpers.h"
#include "fake_websocket_client.h"
#include "json_helpers.h"
#include "manual_clock.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace std::chrono_literals;
using vintorra::testing::failureOf;
using vintorra::testing::FakeWebSocketClient;
using vintorra::testing::jsonObject;
using vintorra::testing::ManualClock;
using vintorra::testing::Pending;
using vintorra::testing::runTask;

namespace {

// The repository is handed the client, logger and clock, so these are declared, and therefore
// built, before it.
class MessageRepositoryTest : public ::testing::Test {
protected:
    // Drives the waits between retries; nothing that waits on it goes on until a test calls runDue
    // or advance.
    ManualClock clock;
    FakeWebSocketClient client;
    ApiLogger logger{LogLevel::error};
    MessageRepositoryImpl repo{client, ApiConfig{}, logger, clock};

    // A request sent without a payload reads as an empty object here. At least one request must
    // have been recorded, since last() on an empty list is invalid.
    QJsonObject lastPayload() const { return client.requests().last().payload.value_or(QJsonObject()); }
};

} // namespace

// Payloads are compared as whole objects, so a key too many fails as surely as a missing one,
// while the order of keys doesn't matter.
TEST_F(MessageRepositoryTest, RequestsCarryExactlyTheirPayloadKeys) {
    struct Case {
        const char *name;
        std::function<void()> call;
        const char *type;
        const char *payload;
    };
    // Sending needs a message object in the reply and the preset upsert needs a preset; without
    // these two scripts both calls would throw before their payload could be checked.
    const QJsonObject stored = jsonObject(R"({"message": {"message_id": "m9", "conversation_id": "c1"}})");
    client.replyWith("message.send", stored);
    client.replyWith("message.reaction.preset.upsert", jsonObject(R"({"preset": {"reaction_key": "k"}})"));
    const MentionDetail ann{QStringLiteral("user"), QStringLiteral("u2"), QStringLiteral("@ann")};
    // An uploaded picture, a meme picked from the catalogue, and one stored with its own file.
    const FileAttachment picture{.fileId = "f1", .fileName = "a.png", .mimeType = "image/png", .fileSize = 10,
                                 .fileType = "image", .status = FileAttachmentStatus::uploading, .width = 64, .height = 48};
    // Has no fileId, which marks a meme that so far exists only in the catalogue.
    const MemeAttachment gif{.itemId = "g1", .type = MemeContentType::gif, .provider = "tenor", .title = "Кот",
                             .originalUrl = "https://m/g1.gif", .thumbnailUrl = "https://m/g1.png", .width = 200,
                             .height = 150, .mimeType = "image/gif"};
    // The same meme with a file of its own; the fileId alone decides which form an edit sends.
    MemeAttachment storedGif = gif;
    storedGif.fileId = "f9";
    // Keys without a value are left out, with one exception: a mention search outside a
    // conversation sends conversation_id as an explicit null. The positions in the page query are
    // before, after, around and updated since, so {10, nullopt, 20, nullopt} sends
    // before_msg_index 10 and around_msg_index 20 side by side, neither displacing the other. Text
    // is not trimmed: " hi " goes out with its spaces. An edit sends attachments only when the
    // change flag is set; with the flag and no list it sends an empty array, which differs from
    // leaving the key out.
    const Case cases[] = {
        {"send with nothing but text", [&] { runTask(repo.sendMessage("c1", " hi ", {})); }, "message.send",
         R"({"conversation_id": "c1", "text": " hi "})"},
        {"send with everything: a new meme as its catalogue item, a file as the message lists it",
         [&] {
             // The expected array keeps the caller's order, meme first and picture second. A meme
             // sent for the first time carries its full catalogue data, since there is no file to
             // refer to.
             runTask(repo.sendMessage("c1", "hi",
                                      {{OutgoingAttachment::of(gif), OutgoingAttachment::of(picture)}, {ann}, QString("p1")}));
         },
         "message.send",
         R"({"conversation_id": "c1", "text": "hi", "mention_details": [{"type": "user", "target_id": "u2", "display_name": "@ann"}],
             "parent_message_id": "p1", "attachments": [
               {"type": "meme", "item_id": "g1", "content_type": "gif", "provider": "tenor", "title": "Кот",
                "original_url": "https://m/g1.gif", "thumbnail_url": "https://m/g1.png", "width": 200, "height": 150,
                "mime_type": "image/gif"},
               {"file_id": "f1", "file_name": "a.png", "mime_type": "image/png", "file_size": 10, "file_type": "image",
                "status": "uploading", "width": 64, "height": 48}]})"},
        {"newest page", [&] { runTask(repo.loadMessages("c1", {})); }, "message.list", R"({"conversation_id": "c1", "limit": 50})"},
        {"before and around together", [&] { runTask(repo.loadMessages("c1", {10, std::nullopt, 20, std::nullopt})); }, "message.list",
         R"({"conversation_id": "c1", "limit": 50, "before_msg_index": 10, "around_msg_index": 20})"},
        {"catch-up", [&] { runTask(repo.loadMessages("c1", {std::nullopt, 7, std::nullopt, QString("2026-01-01T00:00:00.000Z")})); },
         "message.list", R"({"conversation_id": "c1", "limit": 50, "after_msg_index": 7, "updated_since": "2026-01-01T00:00:00.000Z"})"},
        {"edit without attachment change ignores the list",
         [&] { runTask(repo.editMessage("c1", "m1", "t", {OutgoingAttachment::of(picture)}, false, {})); }, "message.edit",
         R"({"conversation_id": "c1", "message_id": "m1", "text": "t"})"},
        {"edit keeps memes as they are stored",
         [&] {
             // Three forms in one list. The picture goes as file data, the catalogue meme shrinks
             // to its type and item_id, and the stored meme goes by file_id, with its title "Кот"
             // as the file_name and without item_id or provider.
             runTask(repo.editMessage("c1", "m1", "t",
                                      {OutgoingAttachment::of(picture), OutgoingAttachment::of(gif), OutgoingAttachment::of(storedGif)},
                                      true, {}));
         },
         "message.edit",
         R"({"conversation_id": "c1", "message_id": "m1", "text": "t", "attachments_changed": true, "attachments": [
               {"file_id": "f1", "file_name": "a.png", "mime_type": "image/png", "file_size": 10, "file_type": "image",
                "status": "uploading", "width": 64, "height": 48},
               {"type": "meme", "item_id": "g1"},
               {"type": "meme", "file_id": "f9", "file_type": "meme", "file_name": "Кот", "mime_type": "image/gif",
                "width": 200, "height": 150, "original_url": "https://m/g1.gif", "thumbnail_url": "https://m/g1.png"}]})"},
        {"edit with attachment change and no list", [&] { runTask(repo.editMessage("c1", "m1", "t", {}, true, {ann})); },
         "message.edit",
         R"({"conversation_id": "c1", "message_id": "m1", "text": "t",
             "mention_details": [{"type": "user", "target_id": "u2", "display_name": "@ann"}],
             "attachments_changed": true, "attachments": []})"},
        {"delete", [&] { runTask(repo.deleteMessage("m1")); }, "message.delete", R"({"message_id": "m1"})"},
        {"toggle", [&] { runTask(repo.toggleReaction("m1", "fire")); }, "message.reaction.toggle",
         R"({"message_id": "m1", "reaction_key": "fire"})"},
        {"who reacted", [&] { runTask(repo.getMessageReactions("m1")); }, "message.reaction.list", R"({"message_id": "m1"})"},
        {"batch", [&] { runTask(repo.getMessageReactionsBatch("c1", {"m1", "m2"})); }, "message.reaction.list_batch",
         R"({"conversation_id": "c1", "message_ids": ["m1", "m2"]})"},
        {"presets", [&] { runTask(repo.getReactionPresets("s1")); }, "message.reaction.presets", R"({"space_id": "s1"})"},
        {"upsert leaves the default mark out",
         [&] { runTask(repo.upsertReactionPreset("s1", ReactionPreset{"k", "v", "", true, false})); }, "message.reaction.preset.upsert",
         R"({"space_id": "s1", "preset": {"reaction_key": "k", "reaction_value": "v", "label": "", "is_active": false}})"},
        {"read mark", [&] { runTask(repo.markAsRead("c1", 41)); }, "message.mark_read", R"({"conversation_id": "c1", "msg_index": 41})"},
        {"mention read", [&] { runTask(repo.markMentionRead("m1")); }, "message.mark_mention_read", R"({"message_id": "m1"})"},
        {"attention seen", [&] { runTask(repo.markAttentionSeen("c1")); }, "conversation.attention_seen", R"({"conversation_id": "c1"})"},
        {"mention search without conversation", [&] { runTask(repo.searchMentions(std::nullopt, "an", "s1")); },
         "message.search_mentions", R"({"space_id": "s1", "conversation_id": null, "query": "an", "limit": 10})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the record so that the count of 1 below speaks for this case alone; a call that
        // sent twice or not at all would show up.
        client.clearRequests();
        c.call();
        ASSERT_EQ(client.requests().size(), 1);
        EXPECT_EQ(client.requests().first().type, c.type);
        EXPECT_EQ(client.requests().first().timeout, ApiConfig{}.requestTimeout);
        EXPECT_EQ(lastPayload(), jsonObject(c.payload));
    }
}

// The cases fix which part of a reply wins when several are present: an error comes before the
// ephemeral mark, and the ephemeral mark before a message.
TEST_F(MessageRepositoryTest, SendRepliesBecomeTheirOutcomes) {
    struct Case {
        const char *name;
        const char *reply;  // the reply's payload; nullptr: no payload at all
        // Receives a borrowed pointer, valid while the loop's failure lives. An ASSERT inside such
        // a lambda leaves the lambda only, not the test.
        std::function<void(const ApiException *)> check;
    };
    const Case cases[] = {
        {"recipient deleted, default text", R"({"error_code": "RECIPIENT_DELETED"})",
         [](const ApiException *e) {
             // The cast is asserted before use, as it gives null for any other kind of exception.
             const auto *gone = dynamic_cast<const RecipientDeletedException *>(e);
             ASSERT_TRUE(gone);
             EXPECT_EQ(gone->message(), "recipient deleted their account");
             EXPECT_EQ(gone->code(), QString("RECIPIENT_DELETED"));
             // The reply names no conversation, so this "c1" can come only from the call's own
             // argument.
             EXPECT_EQ(gone->conversationId(), "c1");
         }},
        {"recipient deleted, the service's text", R"({"error_code": "RECIPIENT_DELETED", "error": "gone"})",
         [](const ApiException *e) { EXPECT_EQ(e->message(), "gone"); }},
        {"an error wins over ephemeral", R"({"error": "nope", "ephemeral": true})",
         [](const ApiException *e) {
             // The plain kind shows that the ephemeral mark in the same reply was not acted on.
             EXPECT_TRUE(dynamic_cast<const UnknownApiException *>(e));
             EXPECT_EQ(e->message(), "nope");
         }},
        {"ephemeral even with a message", R"({"ephemeral": true, "ephemeral_content": "only you", "message": {"message_id": "m"}})",
         [](const ApiException *e) {
             const auto *eph = dynamic_cast<const EphemeralCommandException *>(e);
             ASSERT_TRUE(eph);
             // The message is a fixed text; what the user is to see travels separately in
             // content().
             EXPECT_EQ(eph->message(), "Ephemeral command result");
             EXPECT_EQ(eph->content(), "only you");
             EXPECT_EQ(eph->conversationId(), "c1");
             // The thread is the parent message ID passed to sendMessage, as the reply doesn't
             // hold one.
             EXPECT_EQ(eph->threadId(), std::optional<QString>("p1"));
         }},
        {"no payload", nullptr,
         [](const ApiException *e) { EXPECT_EQ(e->message(), "Message object not found in response"); }},
        {"a message of the wrong kind of value", R"({"message": {"message_id": 5}})",
         [](const ApiException *e) {
             // A number as message_id is not turned into text: the reply is refused with the send
             // prefix in front of the reason.
             EXPECT_TRUE(dynamic_cast<const UnknownApiException *>(e));
             EXPECT_TRUE(e->message().startsWith("Failed to send message: ")) << e->message().toStdString();
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A handler builds the whole reply by hand here, because the "no payload" case needs an
        // envelope with the payload key missing, not an empty payload.
        client.setHandler("message.send", [&](const FakeWebSocketClient::Request &) {
            QJsonObject reply{{"type", "message.send.response"}};
            if (c.reply) reply.insert("payload", jsonObject(c.reply));
            return reply;
        });
        // The third member, "p1", is the parent message; the ephemeral case expects it back as the
        // thread.
        const auto failure = failureOf(repo.sendMessage("c1", "hi", {{}, {}, QString("p1")}));
        ASSERT_TRUE(failure);
        c.check(failure.get());
    }
}

// The two lists share no recipient, so the result shows a replacement and not a merge: x with
// "read" is gone, and exactly u2 and u3 remain.
TEST_F(MessageRepositoryTest, SendTakesTheReplysDeliveryStatesOverTheMessagesOwn) {
    client.replyWith("message.send", jsonObject(R"({
        "message": {"message_id": "m1", "conversation_id": "c1", "delivery_statuses": [{"recipient_id": "x", "status": "read"}]},
        "delivery_statuses": [{"recipient_id": "u2", "status": "sent"}, {"recipient_id": "u3", "status": "delivered"}]})"));
    const SendMessageResult result = runTask(repo.sendMessage("c1", "hi", {}));
    EXPECT_EQ(result.message.id, "m1");
    // The list is optional in the message, so its presence is asserted before it is dereferenced.
    ASSERT_TRUE(result.message.deliveryStatuses);
    ASSERT_EQ(result.message.deliveryStatuses->size(), 2);
    EXPECT_EQ(result.message.deliveryStatuses->at(0).recipientId, "u2");
    EXPECT_EQ(result.message.deliveryStatuses->at(1).status, MessageStatus::delivered);
}

// Two sources of text are kept apart: an error sent by the service is passed on as it stands,
// while a reply that can't be read gets the operation's own prefix.
TEST_F(MessageRepositoryTest, FailuresCarryTheirTexts) {
    struct Case {
        const char *name;
        const char *type;
        QJsonObject reply;
        std::function<std::shared_ptr<const ApiException>()> call;
        const char *message;  // exact, or the prefix when `prefix`
        // Set for unreadable replies, where the reason after the prefix is left open by the test.
        bool prefix = false;
    };
    const QJsonObject error = jsonObject(R"({"error": "denied"})");
    // Marking attention as seen is the exception among the refusals: its prefix is put before the
    // service's text too, giving "Failed to mark attention as seen: denied". Reading is strict
    // here. The index "3" as text is not converted to a number, and one entry that is no object,
    // such as the 1 in "messages", fails the whole list instead of being skipped.
    const Case cases[] = {
        {"list error", "message.list", error, [&] { return failureOf(repo.loadMessages("c", {})); }, "denied"},
        {"list of a text index", "message.list", jsonObject(R"({"messages": [{"message_id": "m", "msg_index": "3"}]})"),
         [&] { return failureOf(repo.loadMessages("c", {})); }, "Failed to load messages: ", true},
        {"list of non-maps", "message.list", jsonObject(R"({"messages": [1]})"), [&] { return failureOf(repo.loadMessages("c", {})); },
         "Failed to load messages: ", true},
        {"edit error", "message.edit", error, [&] { return failureOf(repo.editMessage("c", "m", "t", {}, false, {})); }, "denied"},
        {"delete error", "message.delete", error, [&] { return failureOf(repo.deleteMessage("m")); }, "denied"},
        {"toggle error", "message.reaction.toggle", error, [&] { return failureOf(repo.toggleReaction("m", "k")); }, "denied"},
        {"toggle users not maps", "message.reaction.toggle", jsonObject(R"({"reactions": [{"reaction_key": "k", "users": [1]}]})"),
         [&] { return failureOf(repo.toggleReaction("m", "k")); }, "Failed to toggle reaction: ", true},
        {"batch of non-maps", "message.reaction.list_batch", jsonObject(R"({"items": ["x"]})"),
         [&] { return failureOf(repo.getMessageReactionsBatch("c", {"m"})); }, "Failed to get message reactions batch: ", true},
        {"presets error", "message.reaction.presets", error, [&] { return failureOf(repo.getReactionPresets("s")); }, "denied"},
        {"upsert without preset", "message.reaction.preset.upsert", QJsonObject(),
         [&] { return failureOf(repo.upsertReactionPreset("s", {"k", "v"})); }, "No preset in upsert response"},
        {"attention seen error", "conversation.attention_seen", error, [&] { return failureOf(repo.markAttentionSeen("c")); },
         "Failed to mark attention as seen: denied"},
        {"mention search error", "message.search_mentions", error,
         [&] { return failureOf(repo.searchMentions(QString("c"), "q", "s")); }, "denied"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        client.replyWith(c.type, c.reply);
        const auto failure = c.call();
        // Stops the test if the call succeeded, since the lines below dereference the failure.
        ASSERT_TRUE(failure);
        if (c.prefix)
            EXPECT_TRUE(failure->message().startsWith(c.message)) << failure->message().toStdString();
        else
            EXPECT_EQ(failure->message(), c.message);
    }
}

// A time-out keeps its type and is not rewrapped as an UnknownApiException with a "Failed to"
// text, so callers can still tell it from a refusal.
TEST_F(MessageRepositoryTest, TransportFailuresPassUnchanged) {
    client.setHandler("message.delete", [](const FakeWebSocketClient::Request &) -> QJsonObject {
        throw TimeoutException::request("message.delete", 45s);
    });
    const auto failure = failureOf(repo.deleteMessage("m"));
    ASSERT_TRUE(failure);
    EXPECT_TRUE(dynamic_cast<const TimeoutException *>(failure.get()));
}

// Successful replies, with the cases where duplicates, gaps or order could be read in more than
// one way.
TEST_F(MessageRepositoryTest, RepliesAreRead) {
    client.replyWith("message.reaction.list_batch", jsonObject(R"({"items": [
        {"message_id": "m1", "reactions": [{"reaction_key": "a", "count": 1}]},
        {"message_id": "m2"},
        {"message_id": "m1", "reactions": [{"reaction_key": "b", "count": 2}]}]})"));
    const auto batch = runTask(repo.getMessageReactionsBatch("c", {"m1", "m2"}));
    // The first m1 item held reaction a and the second b. A size of 1 shows that the later item
    // replaced the earlier one and that their reactions were not joined.
    ASSERT_EQ(batch.value("m1").size(), 1);
    EXPECT_EQ(batch.value("m1").first().reactionKey, "b");  // the later item wins
    // contains is checked as well, because value() gives an empty list for an absent key too. An
    // item without reactions still gets its entry.
    EXPECT_TRUE(batch.contains("m2") && batch.value("m2").isEmpty());

    client.replyWith("message.list", jsonObject(R"({"messages": [{"message_id": "b", "msg_index": 2}, {"message_id": "a", "msg_index": 1}]})"));
    const auto page = runTask(repo.loadMessages("c", {}));
    ASSERT_EQ(page.size(), 2);
    // The service's order is kept: b with index 2 stays ahead of a with index 1, so a caller that
    // needs them ascending has to sort.
    EXPECT_EQ(page.at(0).id, "b");
    EXPECT_EQ(page.at(1).msgIndex, 1);

    client.replyWith("message.search_mentions", jsonObject(R"({"targets": [{"type": "special", "name": "here"}]})"));
    const auto targets = runTask(repo.searchMentions(std::nullopt, "h", "s"));
    ASSERT_EQ(targets.size(), 1);
    EXPECT_EQ(targets.first().type, "special");
}

// The read mark is retried on transient failures (after 2 s, then 4 s); what still fails is
// reported to the caller, which keeps the mark where it was.
TEST_F(MessageRepositoryTest, ReadMarkRetriesTransientFailuresThenReportsThem) {
    // Clock readings, one for each attempt, so that the gaps between attempts can be checked and
    // not just their number.
    QList<qint64> attemptsAt;
    client.setHandler("message.mark_read", [&](const FakeWebSocketClient::Request &) -> QJsonObject {
        attemptsAt.append(clock.monotonicMs());
        throw NetworkException("socket reset");
    });
    // Holds the call while it is unfinished, where runTask would need it to complete; the clock
    // then moves it on step by step.
    Pending<void> mark(repo.markAsRead("c1", 9));
    // Runs what is due at time 0 without moving the clock: the first attempt goes out with no
    // wait.
    clock.runDue();
    EXPECT_EQ(attemptsAt.size(), 1);
    // One millisecond short of the 2 s wait, so no second attempt may have been made; the next
    // step of 1 ms reaches 2000 and releases it.
    clock.advance(1999ms);
    EXPECT_EQ(attemptsAt.size(), 1);
    clock.advance(1ms);
    EXPECT_EQ(attemptsAt.size(), 2);
    clock.advance(4s);
    // The second wait counts from the second attempt: 2000 + 4000 = 6000. The third attempt is the
    // last, and the call is done and failed right after it.
    EXPECT_EQ(attemptsAt, (QList<qint64>{0, 2000, 6000}));
    ASSERT_TRUE(mark.done());
    EXPECT_TRUE(mark.failed());

    // A refusal in the reply is not retried.
    attemptsAt.clear();
    // The request itself succeeds here and the refusal is inside the payload, which sets it apart
    // from the thrown NetworkException above.
    client.setHandler("message.mark_read", [&](const FakeWebSocketClient::Request &) {
        attemptsAt.append(clock.monotonicMs());
        return jsonObject(R"({"payload": {"error": "no such conversation"}})");
    });
    Pending<void> refused(repo.markAsRead("c1", 9));
    // Well past the 6 s that both retries would have taken, so a count of 1 means that none was
    // planned.
    clock.advance(30s);
    EXPECT_EQ(attemptsAt.size(), 1);
    ASSERT_TRUE(refused.done());
    EXPECT_TRUE(refused.failed());
}
