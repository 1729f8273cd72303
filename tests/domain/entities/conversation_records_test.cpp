// The conversation records as the service writes them: lenient about what is missing, strict about
// what is present.
#include "domain/entities/conversation.h"
#include "domain/entities/conversation_frames.h"
#include "domain/entities/conversation_member.h"
#include "domain/entities/conversation_sync_result.h"
#include "domain/entities/deleted_conversation.h"
#include "domain/entities/direct_chat.h"

#include "json_helpers.h"

#include <gtest/gtest.h>

using namespace vintorra;
using vintorra::testing::jsonObject;

// Out-of-range numbers are repaired and wrong kinds are refused: counters are held to 0..9999 and
// message indices to 0..999999, while a value that is no whole number throws.
TEST(ConversationRecord, BoundedCountersAndIndicesClampAndWrongKindsFail) {
    struct Case {
        const char *key;
        QJsonValue given;
        // A pointer to member lets one loop check a different field for each row.
        qint64 Conversation::*field;
        qint64 expected;
    };
    // The rows sit on the limits: 9999 stays, 10000 becomes 9999, and -5 becomes 0. Null counts as
    // missing and gives 0 instead of an error.
    const Case cases[] = {
        {"unread_count", -5, &Conversation::unreadCount, 0},
        {"unread_count", 9999, &Conversation::unreadCount, 9999},
        {"unread_count", 10000, &Conversation::unreadCount, 9999},
        {"mention_count", 123456, &Conversation::mentionCount, 9999},
        {"reply_count", 10001, &Conversation::replyCount, 9999},
        {"reaction_count", QJsonValue(), &Conversation::reactionCount, 0},
        {"last_read_index", 2000000, &Conversation::lastReadIndex, 999999},
        {"last_message_index", 999999, &Conversation::lastMessageIndex, 999999},
        {"reply_cursor_msg_index", 1000000, &Conversation::replyCursorMsgIndex, 999999},
        {"reaction_cursor_msg_index", -1, &Conversation::reactionCursorMsgIndex, 0},
        {"attention_cursor_msg_index", 1234567, &Conversation::attentionCursorMsgIndex, 999999},
    };
    for (const Case &c : cases) {
        // Only the id and the key under test are sent, so no other key can influence the outcome.
        const Conversation read = Conversation::fromJson({{"conversation_id", "c1"}, {QLatin1String(c.key), c.given}});
        EXPECT_EQ(read.*c.field, c.expected) << c.key << " " << c.given.toInteger();
    }

    // Each document holds one bad key. 3.0 and 3e0 are refused although they equal 3, so a counter
    // has to be written as a plain integer; a numeric conversation_id is not turned into text.
    const char *wrongKinds[] = {
        R"({"unread_count": "3"})",      R"({"unread_count": 3.5})",   R"({"last_read_index": true})",
        R"({"name": 5})",                R"({"is_public": "yes"})",    R"({"voice_runtime": "active"})",
        R"({"conversation_id": 7})",     R"({"parent_id": {}})",       R"({"unread_count": 3.0})",
        R"({"reply_count": 3e0})",
    };
    for (const char *json : wrongKinds) EXPECT_THROW(Conversation::fromJson(jsonObject(json)), json::JsonTypeError) << json;
}

TEST(ConversationRecord, IdsTypesNamesAndTimes) {
    // The id comes from conversation_id, then from thread_id, and is empty when both are missing.
    // A null conversation_id counts as missing, so the fallback applies to it too.
    EXPECT_EQ(Conversation::fromJson(jsonObject(R"({})")).id, "");
    EXPECT_EQ(Conversation::fromJson(jsonObject(R"({"thread_id": "t1", "space_id": "s1"})")).id, "t1");
    EXPECT_EQ(Conversation::fromJson(jsonObject(R"({"conversation_id": null, "thread_id": "t1"})")).id, "t1");

    struct TypeCase {
        QJsonValue text;
        ConversationType expected;
    };
    // Letter case does not matter for the type. Unknown, empty and null types become chat, so a
    // type the client does not know yet cannot fail the record.
    const TypeCase types[] = {{"Channel", ConversationType::channel}, {"CHANNEL", ConversationType::channel},
                              {"vOiCe", ConversationType::voice},     {"thread", ConversationType::thread},
                              {"", ConversationType::chat},           {"podcast", ConversationType::chat},
                              {QJsonValue(), ConversationType::chat}};
    for (const TypeCase &c : types)
        EXPECT_EQ(Conversation::fromJson({{"type", c.text}}).type, c.expected) << c.text.toString().toStdString();

    // Only a missing or null name gets the placeholder; an empty name that was sent is kept as it
    // is.
    EXPECT_EQ(Conversation::fromJson(jsonObject(R"({"name": null})")).name, "Unnamed");
    EXPECT_EQ(Conversation::fromJson(jsonObject(R"({"name": ""})")).name, "");

    // Taken before the reads: a fallback to the current time can only be equal or later, and an
    // exact match is impossible while the clock runs.
    const QDateTime before = QDateTime::currentDateTime();
    EXPECT_GE(Conversation::fromJson(jsonObject(R"({"created_at": "garbage"})")).createdAt, before);
    EXPECT_GE(Conversation::fromJson(jsonObject(R"({})")).createdAt, before);
    const QDateTime given = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
    EXPECT_EQ(Conversation::fromJson(jsonObject(R"({"createdAt": "2026-03-01T12:00:00Z"})")).createdAt, given);
    // "createdAt" is read only when "created_at" is absent or null.
    EXPECT_EQ(Conversation::fromJson(jsonObject(R"({"created_at": {"seconds": 60}, "createdAt": "2026-03-01T12:00:00Z"})"))
                  .createdAt,
              QDateTime::fromSecsSinceEpoch(60));
}

TEST(ConversationRecord, WritesItsKeysAndCopiesWithoutClamping) {
    const Conversation c = Conversation::fromJson(jsonObject(
        R"({"conversation_id": "c1", "space_id": "s1", "name": "general", "type": "channel", "is_public": true,
            "unread_count": 3, "last_message_index": 10, "created_at": "2026-03-01T12:00:00"})"));
    const QJsonObject written = c.toJson();
    // A missing parent is written as an explicit null, while a missing voice runtime leaves its
    // key out altogether.
    EXPECT_TRUE(written.value("parent_id").isNull());
    EXPECT_FALSE(written.contains("voice_runtime"));
    EXPECT_EQ(written.value("type").toString(), "channel");
    // The time came in without a zone and goes out without one, with milliseconds added.
    EXPECT_EQ(written.value("created_at").toString(), "2026-03-01T12:00:00.000");
    // The round trip is checked with isSameSnapshot because == compares ids only and would hold
    // even if other fields were lost.
    EXPECT_TRUE(Conversation::fromJson(written).isSameSnapshot(c));

    // Fields not named in the initializer keep their values. The limit of 9999 belongs to
    // fromJson, so 20000 passes through copyWith unchanged and callers have to keep the range
    // themselves.
    const Conversation copy = c.copyWith({.name = "renamed", .unreadCount = 20000});
    EXPECT_EQ(copy.unreadCount, 20000);
    EXPECT_EQ(copy.name, "renamed");
    EXPECT_EQ(copy.lastMessageIndex, 10);
    EXPECT_EQ(copy, c);  // the same conversation: equality is by id
    EXPECT_FALSE(copy.isSameSnapshot(c));
}

TEST(ConversationMemberRecord, NamesTypesAndEquality) {
    struct Case {
        const char *json;
        QString displayName;
        bool bot;
    };
    // The display name joins the first and last names with a space and leaves out an empty part,
    // so "Ann" has no trailing blank. When both are empty, the username takes over.
    const Case cases[] = {
        {R"({"user_id": "u1", "username": "ann", "first_name": "Ann"})", "Ann", false},
        {R"({"user_id": "u1", "username": "ann", "first_name": "", "last_name": ""})", "ann", false},
        {R"({"user_id": "u1", "username": "ann", "first_name": "Ann", "last_name": "Lee"})", "Ann Lee", false},
        {R"({"user_id": "b1", "username": "ci", "member_type": "bot"})", "ci", true},
    };
    for (const Case &c : cases) {
        const ConversationMember m = ConversationMember::fromJson(jsonObject(c.json));
        EXPECT_EQ(m.displayName(), c.displayName) << c.json;
        EXPECT_EQ(m.isBot(), c.bot) << c.json;
    }
    // An empty member_type is treated like a missing one and becomes "user"; the missing role
    // becomes "member".
    const ConversationMember plain = ConversationMember::fromJson(jsonObject(R"({"user_id": "u1", "member_type": ""})"));
    EXPECT_EQ(plain.memberType, "user");
    EXPECT_EQ(plain.role, "member");
    ConversationMember other = plain;
    // The avatar takes no part in equality, so a new picture does not make a different member, but
    // the role does.
    other.avatarUrl = "x";
    EXPECT_EQ(other, plain);
    // Equal members must hash alike, or lookups in QHash and QSet would miss them; a field that ==
    // ignores therefore must not enter qHash.
    EXPECT_EQ(qHash(other), qHash(plain));
    other.role = "owner";
    EXPECT_NE(other, plain);
    EXPECT_EQ(ConversationMember::fromJson(plain.toJson()), plain);
}

TEST(DirectChatRecord, CompanionCountersAndConversationForm) {
    // Direct chats hold the same ranges as conversations: 12000 unread becomes 9999 and a cursor
    // of 3000000 becomes 999999.
    const DirectChat chat = DirectChat::fromJson(jsonObject(
        R"({"id": "d1", "space_id": "s1", "unread_count": 12000, "reply_count": 2, "attention_cursor_msg_index": 3000000,
            "companion": {"user_id": "u2", "first_name": "Bob", "member_type": "", "is_deleted": true},
            "last_message": {"text": "hi"}})"));
    EXPECT_EQ(chat.unreadCount, 9999);
    EXPECT_EQ(chat.attentionCursorMsgIndex, 999999);
    EXPECT_EQ(chat.companion.id, "u2");
    EXPECT_EQ(chat.companion.memberType, "user");
    EXPECT_TRUE(chat.companion.isDeleted);
    EXPECT_EQ(chat.lastMessage->value("text").toString(), "hi");

    // The caller passes the time in, and it becomes the creation time of the conversation form, so
    // it can be checked for equality.
    const QDateTime now = QDateTime(QDate(2026, 1, 1), QTime(9, 0));
    const Conversation form = chat.toConversation(now);
    // A direct chat has no name of its own here; the conversation form takes the companion's
    // display name, which is the first name alone in this record.
    EXPECT_EQ(form.name, "Bob");
    EXPECT_TRUE(form.isDirect);
    EXPECT_FALSE(form.isPublic);
    EXPECT_EQ(form.unreadCount, 9999);
    EXPECT_EQ(form.replyCount, 2);
    EXPECT_EQ(form.mentionCount, 0);
    EXPECT_EQ(form.createdAt, now);

    // A missing companion is replaced by a default one with an empty id and the nickname
    // "Unknown", so readers of the companion need no null check.
    const DirectChat noCompanion = DirectChat::fromJson(jsonObject(R"({"id": "d2"})"));
    EXPECT_EQ(noCompanion.companion.id, "");
    EXPECT_EQ(noCompanion.companion.nickname, "Unknown");
    EXPECT_EQ(noCompanion.companion.memberType, "user");
    // Only absence is forgiven: a companion or last message that is present but no object throws.
    EXPECT_THROW(DirectChat::fromJson(jsonObject(R"({"companion": "u2"})")), json::JsonTypeError);
    EXPECT_THROW(DirectChat::fromJson(jsonObject(R"({"last_message": "hi"})")), json::JsonTypeError);

    // Marking the companion deleted changes nothing else; its writer keeps the optional keys optional.
    const DirectChatCompanion deleted = noCompanion.companion.markedDeleted();
    EXPECT_TRUE(deleted.isDeleted);
    EXPECT_EQ(deleted.nickname, "Unknown");
    const QJsonObject written = noCompanion.companion.toJson();
    // The avatar key is written as null when there is no avatar, while is_deleted and display_name
    // are left out.
    EXPECT_TRUE(written.value("avatar_url").isNull());
    EXPECT_FALSE(written.contains("is_deleted"));
    EXPECT_FALSE(written.contains("display_name"));
    EXPECT_EQ(DirectChatCompanion::fromJson(deleted.toJson()), deleted);
}

// Items of the wrong kind are dropped from a list, but a list key of the wrong kind, or a bad
// value inside an object item, fails the whole answer.
TEST(SyncRecords, ListsAreLenientInsideAndStrictOutside) {
    const auto result = ConversationSyncResult::fromJson(jsonObject(
        R"({"conversations": [{"conversation_id": "c1", "metadata": {"name": "new"},
                                "messages": [{"message_id": "m1", "msg_index": 7, "is_deleted": true}, 5]},
                               3, {"conversation_id": "c2", "members": [{"user_id": "u1"}, "x"]}],
            "all_conversation_ids": [1, "c2"], "has_more": true, "sync_timestamp": "2026-01-01T00:00:00Z"})"));
    // The bare 3 between the two objects is dropped, and so are the 5 among the messages and the
    // "x" among the members.
    ASSERT_EQ(result.conversations.size(), 2);
    EXPECT_EQ(result.conversations.at(0).metadata->name, "new");
    ASSERT_EQ(result.conversations.at(0).messages.size(), 1);
    EXPECT_EQ(result.conversations.at(0).messages.at(0).msgIndex, 7);
    EXPECT_TRUE(result.conversations.at(0).messages.at(0).isDeleted);
    EXPECT_EQ(result.conversations.at(1).members->size(), 1);
    // Members that were not sent stay an empty optional, which differs from an empty list:
    // "nothing said about members" must not be taken for "no members left".
    EXPECT_FALSE(result.conversations.at(0).members.has_value());
    // The id list turns the number 1 into the text "1" instead of dropping it, unlike the object
    // lists above.
    EXPECT_EQ(result.allConversationIds, (QStringList{"1", "c2"}));
    EXPECT_TRUE(result.hasMore);

    const auto empty = ConversationSyncResult::fromJson({});
    EXPECT_TRUE(empty.conversations.isEmpty());
    EXPECT_FALSE(empty.hasMore);
    EXPECT_EQ(empty.syncTimestamp, "");

    // The last document shows that depth gives no shelter: a msg_index given as text, two lists
    // down, still throws out of the outermost fromJson.
    const char *wrongKinds[] = {R"({"conversations": 3})", R"({"all_conversation_ids": "c1"})",
                                R"({"conversations": [{"metadata": "x"}]})", R"({"conversations": [{"members": {}}]})",
                                R"({"conversations": [{"messages": [{"msg_index": "7"}]}]})"};
    for (const char *json : wrongKinds)
        EXPECT_THROW(ConversationSyncResult::fromJson(jsonObject(json)), json::JsonTypeError) << json;
}

TEST(DeletedConversationRecord, ReadsLenientTimes) {
    const auto d = DeletedConversation::fromJson(
        jsonObject(R"({"conversation_id": "c1", "type": "channel", "is_public": true, "deleted_at": "not a time"})"));
    EXPECT_EQ(d.conversationId, "c1");
    // Text that is no time gives an empty optional, but a number in the same key throws below:
    // only the content of the text is treated leniently.
    EXPECT_FALSE(d.deletedAt.has_value());
    EXPECT_EQ(DeletedConversation::fromJson({}).type, "");
    EXPECT_THROW(DeletedConversation::fromJson(jsonObject(R"({"deleted_at": 5})")), json::JsonTypeError);
}

TEST(ConversationFrames, MessageFramesReadTheirMessageAndMentions) {
    // The message fields come from the nested "message" object when there is one, while the ids
    // beside it belong to the payload.
    const auto nested = IncomingMessageFrame::fromJson(jsonObject(
        R"({"conversation_id": "c1", "msg_index": 4, "space_id": "s1",
            "message": {"author_id": "u1", "mentions": ["u2"], "mention_details": [{"type": "here"}]}})"));
    // ASSERT ends the test here when no frame was read; going on would dereference an empty
    // optional.
    ASSERT_TRUE(nested);
    EXPECT_EQ(nested->authorId, "u1");
    EXPECT_EQ(nested->msgIndex, 4);
    EXPECT_TRUE(nested->mentionsUser("anyone"));  // "here" reaches everyone

    const auto flat = IncomingMessageFrame::fromJson(
        jsonObject(R"({"conversation_id": "c1", "author_id": "u1", "mention_details": [{"type": "user", "target_id": "u3"}]})"));
    ASSERT_TRUE(flat);
    // A missing index stays an empty optional, so it cannot be mistaken for a message at index 0.
    EXPECT_FALSE(flat->msgIndex.has_value());
    EXPECT_EQ(flat->authorId, "u1");  // the payload is the message
    EXPECT_TRUE(flat->mentionsUser("u3"));
    EXPECT_FALSE(flat->mentionsUser("u4"));
    // There are three outcomes: a frame, an empty optional when no conversation is named anywhere,
    // and an exception when a key has the wrong kind.
    EXPECT_FALSE(IncomingMessageFrame::fromJson(jsonObject(R"({"msg_index": 4})")).has_value());
    EXPECT_THROW(IncomingMessageFrame::fromJson(jsonObject(R"({"conversation_id": "c1", "message": "hi"})")),
                 json::JsonTypeError);
    // Ids only inside the message still name its conversation; the payload's win when both are given.
    const auto inner = IncomingMessageFrame::fromJson(
        jsonObject(R"({"message": {"conversation_id": "d1", "msg_index": 6, "space_id": "s2", "author_id": "u1"}})"));
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->conversationId, "d1");
    EXPECT_EQ(inner->msgIndex, 6);
    EXPECT_EQ(inner->spaceId, "s2");
    const auto both = IncomingMessageFrame::fromJson(
        jsonObject(R"({"conversation_id": "c1", "msg_index": 9, "message": {"conversation_id": "x", "msg_index": 1}})"));
    ASSERT_TRUE(both);
    EXPECT_EQ(both->conversationId, "c1");
    EXPECT_EQ(both->msgIndex, 9);

    const auto reaction = ReactionAttentionFrame::fromJson(jsonObject(
        R"({"conversation_id": "c1", "applied": true, "actor_id": "u2", "message_author_id": "me", "message_msg_index": 7})"));
    ASSERT_TRUE(reaction);
    EXPECT_TRUE(reaction->applied);
    EXPECT_EQ(reaction->actorId, "u2");
    EXPECT_EQ(reaction->messageAuthorId, "me");
    EXPECT_EQ(reaction->messageMsgIndex, 7);
    const auto bare = ReactionAttentionFrame::fromJson(jsonObject(R"({"conversation_id": "c1"})"));
    ASSERT_TRUE(bare);
    EXPECT_FALSE(bare->applied);
    // Here a missing index does become 0, unlike in IncomingMessageFrame, so 0 does not prove that
    // an index was sent.
    EXPECT_EQ(bare->messageMsgIndex, 0);
    EXPECT_FALSE(ReactionAttentionFrame::fromJson(jsonObject(R"({"applied": true})")).has_value());
    EXPECT_THROW(ReactionAttentionFrame::fromJson(jsonObject(R"({"conversation_id": "c1", "applied": "yes"})")),
                 json::JsonTypeError);

    // The payload has no is_pinned key: the frame itself means pinned, so the thread is marked as
    // such. The payload's conversation_id becomes the thread's parent.
    const auto pinned = ThreadPinnedFrame::fromJson(jsonObject(
        R"({"thread_id": "t1", "conversation_id": "c1", "title": "Plan", "pinned_at": {"seconds": 60}, "reply_count": 2})"));
    ASSERT_TRUE(pinned);
    EXPECT_TRUE(pinned->thread.isPinned);
    // With no read position sent, the value is -1, which is distinct from index 0.
    EXPECT_EQ(pinned->thread.lastReadIndex, -1);
    EXPECT_EQ(pinned->thread.parentConversationId, "c1");
    EXPECT_EQ(pinned->thread.pinnedAt, QDateTime::fromSecsSinceEpoch(60, Qt::UTC));
    // Both ids are required; a thread without its conversation gives no frame.
    EXPECT_FALSE(ThreadPinnedFrame::fromJson(jsonObject(R"({"thread_id": "t1"})")).has_value());
}
