/*
 * Fixes how messages and the records inside them are read from JSON, written back, copied and
 * summarised. Message::fromJson is the centre: one table covers its defaults and alternative keys,
 * another the keys whose wrong kind throws, and a round trip compares what toJson writes with what
 * is read again. Further tests cover copyWith, the delivery summary and derived answers such as
 * mentions and names. The last two read attachments, reactions, threads, delivery entries and
 * mention or meme records on their own, including which fields their equality ignores. Only the
 * first table passes a clock, because it expects missing times to become the current time.
 */
#include "core/utils/json_reader.h"
#include "domain/entities/meme_attachment.h"
#include "domain/entities/mention.h"
#include "domain/entities/message.h"

#include "json_helpers.h"
#include "manual_clock.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <functional>

using namespace vintorra;
using vintorra::testing::jsonObject;
using vintorra::testing::ManualClock;

namespace {

// One row of the reading table: a map of the wire and what the record must hold.
struct ReadCase {
    const char *name;
    const char *json;
    // A std::function, since some checks capture the expected time by reference and a plain
    // function pointer could not hold those.
    std::function<void(const Message &)> check;
};

} // namespace

TEST(MessageReading, KeysDefaultsAndAlternatives) {
    ManualClock clock;
    // A fixed time makes the sentAt default exact; with the real clock the comparison with now
    // could not hold.
    clock.setNow(QDateTime(QDate(2026, 3, 4), QTime(10, 0), Qt::UTC));
    const QDateTime now = clock.now().toLocalTime();
    const ReadCase cases[] = {
        {"only an id", R"({"message_id": "m1"})",
         [&](const Message &m) {
             EXPECT_EQ(m.id, "m1");
             EXPECT_EQ(m.conversationId, "");
             EXPECT_EQ(m.authorName, "Unknown");
             EXPECT_EQ(m.msgIndex, 0);
             EXPECT_EQ(m.status, MessageStatus::pending);
             // No time key is present, so the time comes from the clock. QDateTime compares
             // instants, so the conversion to local time does not affect equality.
             EXPECT_EQ(m.sentAt, now);
             EXPECT_TRUE(m.attachments.isEmpty() && m.reactions.isEmpty() && m.mentions.isEmpty());
             EXPECT_FALSE(m.thread.has_value());
         }},
        {"index below the range", R"({"msg_index": -5})", [](const Message &m) { EXPECT_EQ(m.msgIndex, 0); }},
        {"index above the range", R"({"msg_index": 1000000000})", [](const Message &m) { EXPECT_EQ(m.msgIndex, 999999999); }},
        {"status in capitals", R"({"status": "READ"})", [](const Message &m) { EXPECT_EQ(m.status, MessageStatus::read); }},
        {"unknown status", R"({"status": "seen"})", [](const Message &m) { EXPECT_EQ(m.status, MessageStatus::pending); }},
        {"thread id stands for the conversation and a flat thread",
         R"({"thread_id": "t1", "text": "Root words"})",
         [](const Message &m) {
             // One key serves twice: "t1" becomes the conversation id, as no conversation_id is
             // given, and also the id of a thread built from flat keys.
             EXPECT_EQ(m.conversationId, "t1");
             ASSERT_TRUE(m.thread);
             EXPECT_EQ(m.thread->threadId, "t1");
             // Without a thread title the message text is used; the next row has neither and gets
             // "Thread".
             EXPECT_EQ(m.thread->title, "Root words");
             // -1 means nothing has been read, since 0 is a valid index.
             EXPECT_EQ(m.thread->lastReadIndex, -1);
         }},
        {"flat thread without title or text", R"({"conversation_id": "c", "threadId": "t2", "replyCount": 3, "thread_last_read_index": 1})",
         [](const Message &m) {
             ASSERT_TRUE(m.thread);
             EXPECT_EQ(m.thread->title, "Thread");
             EXPECT_EQ(m.thread->replyCount, 3);
             EXPECT_EQ(m.thread->lastReadIndex, 1);
         }},
        {"first time key wins even when unreadable", R"({"sent_at": "not a time", "created_at": "2020-01-01T00:00:00Z"})",
         [&](const Message &m) { EXPECT_EQ(m.sentAt, now); }},
        {"camelCase time", R"({"sentAt": "2020-01-01T00:00:00Z", "editedAt": {"seconds": 10}})",
         [](const Message &m) {
             EXPECT_EQ(m.sentAt.toUTC(), QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC));
             ASSERT_TRUE(m.editedAt);
             // A time may also be a map of epoch seconds, here ten seconds after 1970 began.
             EXPECT_EQ(m.editedAt->toSecsSinceEpoch(), 10);
         }},
        {"null key falls through to the next", R"({"conversation_id": null, "thread_id": "t9"})",
         [](const Message &m) { EXPECT_EQ(m.conversationId, "t9"); }},
        {"empty parent id, embedded reply_to with a numeric id",
         R"({"parent_message_id": "", "reply_to": {"id": 42, "text": "quoted", "msg_index": 7}})",
         [](const Message &m) {
             // An empty parent id counts as missing, so the id is taken from the embedded message,
             // where the number 42 becomes the text "42".
             EXPECT_EQ(m.parentMessageId, "42");
             ASSERT_TRUE(m.parentMessage);
             EXPECT_EQ(m.parentMessage->text, "quoted");
             EXPECT_EQ(m.parentMessage->msgIndex, 7);
         }},
        {"embedded parent loses its own parent", R"({"parent": {"message_id": "p", "parent": {"message_id": "pp"}}})",
         [](const Message &m) {
             ASSERT_TRUE(m.parentMessage);
             EXPECT_EQ(m.parentMessageId, "p");
             // Embedding stops after one level: "p" is kept, but both the copy and the id of its
             // parent "pp" are removed.
             EXPECT_FALSE(m.parentMessage->parentMessage);
             EXPECT_FALSE(m.parentMessage->parentMessageId);
         }},
        {"broken embedded parent is dropped", R"({"message_id": "m", "parent_preview": {"message_id": "p", "msg_index": "7"}})",
         [](const Message &m) {
             EXPECT_EQ(m.id, "m");
             // The text "7" is a wrong kind for msg_index and makes the embedded message
             // unreadable. The outer message survives, and the id "p" is still taken from the
             // broken map, so the reply link is not lost.
             EXPECT_FALSE(m.parentMessage);
             EXPECT_EQ(m.parentMessageId, "p");
         }},
        {"attachments split into files and memes, other items skipped",
         R"({"attachments": [{"file_id": "f1", "file_name": "a.png"}, {"type": "meme", "item_id": "i1", "file_type": "sticker", "file_name": "cat"}, 5]})",
         [](const Message &m) {
             // Three items go in: "f1" becomes a file, the one of type meme goes to the meme list,
             // and the 5 is skipped.
             ASSERT_EQ(m.attachments.size(), 1);
             EXPECT_EQ(m.attachments.first().fileId, "f1");
             ASSERT_EQ(m.memeAttachments.size(), 1);
             // For a meme, file_type holds the kind of meme and file_name stands in for the title.
             EXPECT_EQ(m.memeAttachments.first().type, MemeContentType::sticker);
             EXPECT_EQ(m.memeAttachments.first().title, "cat");
         }},
        {"lenient keys of another kind read as absent", R"({"bot_metadata_json": {"a": 1}, "severity": 3, "system_data": [1]})",
         [](const Message &m) {
             // These three keys forgive a wrong kind; the keys in the next test fail the whole
             // message instead.
             EXPECT_FALSE(m.botMetadataJson);
             EXPECT_FALSE(m.severity);
             EXPECT_FALSE(m.systemData);
         }},
        {"mentions of any kind become their text form", R"({"mentions": ["u1", 7, true]})",
         [](const Message &m) { EXPECT_EQ(m.mentions, (QStringList{"u1", "7", "true"})); }},
        {"delivery statuses from the camelCase key", R"({"deliveryStatuses": [{"recipient_id": "u2", "status": "read"}]})",
         [](const Message &m) {
             ASSERT_TRUE(m.deliveryStatuses);
             EXPECT_EQ(m.deliveryStatuses->first().status, MessageStatus::read);
         }},
    };
    for (const ReadCase &c : cases) {
        SCOPED_TRACE(c.name);
        // An ASSERT inside a check returns only from that lambda, so the remaining rows still run.
        c.check(Message::fromJson(jsonObject(c.json), &clock));
    }
}

TEST(MessageReading, StrictKeysOfAnotherKindFailTheMessage) {
    // Strict reading also reaches into nested lists: a reaction count of "many" fails the whole
    // message. Integers must be whole here, so 7.5 throws for msg_index, and out-of-range values
    // are clamped only once the kind is right.
    const char *cases[] = {
        R"({"message_id": 5})",
        R"({"msg_index": "7"})",
        R"({"msg_index": 7.5})",
        R"({"text": ["a"]})",
        R"({"is_deleted": "yes"})",
        R"({"reaction_count": "2"})",
        R"({"author_name": 1})",
        R"({"mention_details": [5]})",
        R"({"mention_details": [{"type": 1}]})",
        R"({"delivery_statuses": ["read"]})",
        R"({"delivery_status": "read"})",
        R"({"thread_id": 9})",
        R"({"reactions": [{"count": "many"}]})",
    };
    for (const char *json : cases) EXPECT_THROW(Message::fromJson(jsonObject(json)), json::JsonTypeError) << json;
}

TEST(MessageReading, WrittenMapReadsBackEqual) {
    // A wide set of fields is filled, so that one which is written but not read back, or changed
    // on the way, shows up as a difference. The time has milliseconds to prove that they survive.
    const QJsonObject wire = jsonObject(R"({
        "message_id": "m1", "conversation_id": "c1", "space_id": "s1", "msg_index": 12, "author_id": "u1",
        "author_name": "ann", "author_first_name": "Ann", "author_avatar_url": "https://a/x.png", "text": "hi **there**",
        "mentions": ["u2"], "mention_details": [{"type": "user", "target_id": "u2", "display_name": "@bob"}],
        "parent_message_id": "p0", "sent_at": "2026-03-04T10:00:00.123Z", "status": "delivered", "is_deleted": false,
        "edited_at": "2026-03-04T10:05:00Z",
        "delivery_statuses": [{"recipient_id": "u2", "status": "sent", "sent_at": "2026-03-04T10:00:01Z"}],
        "thread": {"thread_id": "t1", "title": "T", "reply_count": 2, "unread_count": 1, "last_read_index": 0},
        "attachments": [{"file_id": "f1", "file_name": "a.png", "mime_type": "image/png", "file_size": 10, "file_type": "image",
                         "status": "uploading", "width": 4, "height": 3},
                        {"type": "meme", "item_id": "i1"}],
        "reaction_count": 3, "reactions": [{"reaction_key": "heart", "reaction_value": "x", "count": 3, "reacted_by_me": true}],
        "author_type": "bot", "author_subtype": "webhook", "bot_metadata_json": "{}", "severity": "warning",
        "is_system": true, "system_type": "joined", "system_data": {"k": 1}})");
    // No clock is passed; sent_at is given, so the result does not depend on the current time.
    const Message first = Message::fromJson(wire);
    const Message again = Message::fromJson(first.toJson());
    // Two written maps can agree while both lack the same field, so the checks below also compare
    // the records themselves.
    EXPECT_EQ(again.toJson(), first.toJson());
    EXPECT_EQ(again.sentAt, first.sentAt);
    EXPECT_EQ(again.thread, first.thread);
    EXPECT_TRUE(again.attachments.first().sameAs(first.attachments.first()));
    EXPECT_EQ(again.memeAttachments, first.memeAttachments);
    EXPECT_TRUE(again.isWebhookMessage());

    // A message with only an embedded parent reads back with the parent's id as its parent id.
    const Message embedded = Message::fromJson(jsonObject(R"({"message_id": "m", "parent_message": {"message_id": "p"}})"));
    QJsonObject written = embedded.toJson();
    // With the explicit key gone, the id "p" can come only from the embedded parent that toJson
    // wrote.
    written.remove("parent_message_id");
    EXPECT_EQ(Message::fromJson(written).parentMessageId, "p");
    // A local time is written without a zone designator, a UTC time with "Z".
    EXPECT_FALSE(Message::fromJson(jsonObject(R"({"sent_at": "2026-01-01T10:00:00"})")).toJson().value("sent_at").toString().endsWith('Z'));
}

TEST(MessageCopy, UnsetKeepsAndNoneClearsOnlyTheMetadataFields) {
    Message m = Message::fromJson(jsonObject(R"({"message_id": "m", "text": "t", "bot_metadata_json": "{}", "severity": "info"})"));
    Message::Changes keep;
    // For text, none means keep, so a copy cannot clear it this way.
    keep.text = std::nullopt;
    const Message same = m.copyWith(keep);
    EXPECT_EQ(same.text, "t");
    EXPECT_EQ(same.botMetadataJson, "{}");
    EXPECT_EQ(same.severity, "info");

    Message::Changes clear;
    // For this field none is a value of its own and clears it, so leaving it unset and setting it
    // to none must stay distinct. Severity is left unset here and therefore keeps "info".
    clear.botMetadataJson = std::nullopt;
    const Message cleared = m.copyWith(clear);
    EXPECT_FALSE(cleared.botMetadataJson);
    EXPECT_EQ(cleared.severity, "info");

    Message::Changes set;
    set.severity = QStringLiteral("error");
    set.status = MessageStatus::read;
    EXPECT_EQ(m.copyWith(set).severity, "error");
    EXPECT_EQ(m.copyWith(set).status, MessageStatus::read);
}

TEST(MessageDeliverySummary, ByRecipientsOtherThanTheAuthor) {
    struct Case {
        // The message's own status, which is the answer when the recipients decide nothing.
        const char *status;
        const char *recipients;  // JSON list or empty for none
        MessageStatus expected;
    };
    // A message status of read wins outright, even over a failed recipient. Otherwise one failed
    // recipient outweighs a read one, and without failures the furthest status counts: read and
    // sent give read. Recipients can also lower the result, as delivered with one sent gives sent.
    // With no list, an empty list, only pending entries or only the author, the message's own
    // status stands.
    const Case cases[] = {
        {"read", R"([{"recipient_id": "b", "status": "failed"}])", MessageStatus::read},
        {"sent", "", MessageStatus::sent},
        {"delivered", R"([{"recipient_id": "b", "status": "sent"}])", MessageStatus::sent},
        {"sent", R"([{"recipient_id": "b", "status": "failed"}, {"recipient_id": "c", "status": "read"}])", MessageStatus::failed},
        {"sent", R"([{"recipient_id": "b", "status": "read"}, {"recipient_id": "c", "status": "sent"}])", MessageStatus::read},
        {"delivered", R"([{"recipient_id": "a", "status": "read"}])", MessageStatus::delivered},
        {"sent", R"([{"recipient_id": "b", "status": "pending"}])", MessageStatus::sent},
        {"pending", R"([])", MessageStatus::pending},
    };
    for (const Case &c : cases) {
        // The author is "a" throughout, so the row whose only recipient is "a" must ignore that
        // entry and stay at delivered rather than read.
        QJsonObject json{{"message_id", "m"}, {"author_id", "a"}, {"status", c.status}};
        // Tests the first character: an empty text leaves the key out, while "[]" inserts an empty
        // list, so absent and empty are both covered.
        if (*c.recipients) json.insert("delivery_statuses", QJsonDocument::fromJson(c.recipients).array());
        EXPECT_EQ(Message::fromJson(json).deliveryStatusSummary(), c.expected) << c.status << " " << c.recipients;
    }
}

TEST(MessageDerived, MentionsNamesAndKinds) {
    const Message here = Message::fromJson(jsonObject(R"({"mention_details": [{"type": "here"}]})"));
    // A mention of type here matches whatever user id is asked about.
    EXPECT_TRUE(here.isMentioned("anyone"));
    const Message user = Message::fromJson(jsonObject(R"({"mentions": ["u1"], "mention_details": [{"type": "user", "target_id": "u2"}]})"));
    EXPECT_TRUE(user.isMentioned("u1"));
    // Either source is enough: u1 is found in the plain list and u2 only in the details.
    EXPECT_TRUE(user.isMentioned("u2"));
    EXPECT_FALSE(user.isMentioned("u3"));
    // An empty last name adds no trailing space, and the first name is preferred to author_name.
    EXPECT_EQ(Message::fromJson(jsonObject(R"({"author_name": "ann", "author_first_name": "Ann", "author_last_name": ""})")).authorDisplayName(), "Ann");
    EXPECT_EQ(Message::fromJson(jsonObject(R"({"author_name": "ann"})")).authorDisplayName(), "ann");
    EXPECT_FALSE(Message::fromJson(jsonObject(R"({"text": "  \n "})")).hasText());
    EXPECT_EQ(Message::fromJson(jsonObject(R"({"message_id": "m1", "author_name": "a", "msg_index": 3})")).toString(),
              "Message(id: m1, author: a, index: 3)");
}

TEST(MessageParts, ReadDefaultsAndDerivedValues) {
    const FileAttachment empty = FileAttachment::fromJson({});
    EXPECT_EQ(empty.fileType, "other");
    EXPECT_EQ(empty.status, FileAttachmentStatus::ready);
    // Defaults are written out, while optional keys such as width and height are left out when
    // unset.
    EXPECT_EQ(empty.toJson(), jsonObject(R"({"file_id": "", "file_name": "", "mime_type": "", "file_size": 0, "file_type": "other", "status": "ready"})"));
    const FileAttachment sized = FileAttachment::fromJson(jsonObject(R"({"file_size": 1536.9, "status": "Uploading", "mime_type": "video/mp4"})"));
    EXPECT_EQ(sized.fileSize, 1536);
    // 1536.9 is first cut to 1536 bytes, and 1536 / 1024 gives 1.5 KB.
    EXPECT_EQ(sized.fileSizeFormatted(), "1.5 KB");
    // The capital letter makes this status unknown, so it falls back to ready; the message status,
    // by contrast, accepts "READ".
    EXPECT_EQ(sized.status, FileAttachmentStatus::ready);
    EXPECT_TRUE(sized.isVideo());
    // Either sign is enough: the MIME type decided above, here file_type does although the MIME
    // type is no video.
    EXPECT_TRUE(FileAttachment::fromJson(jsonObject(R"({"file_type": "video", "mime_type": "x/y"})")).isVideo());

    const ReactionPreset preset = ReactionPreset::fromJson({});
    EXPECT_TRUE(preset.isActive);
    EXPECT_FALSE(preset.isDefault);
    const auto a = ReactionSummary::fromJson(jsonObject(R"({"reaction_key": "k", "count": 2, "users": [{"user_id": "u"}]})"));
    const auto b = ReactionSummary::fromJson(jsonObject(R"({"reaction_key": "k", "count": 2})"));
    // Equality ignores the user list, so summaries with the same key and count match whether or
    // not the users were sent.
    EXPECT_EQ(a, b);
    EXPECT_TRUE(b.users.isEmpty());
    EXPECT_EQ(ReactionUser::fromJson(jsonObject(R"({"username": "u", "first_name": "F", "last_name": ""})")).displayName(), "F");

    const ThreadInfo pinned = ThreadInfo::fromJson(jsonObject(R"({"pinned_at": {"seconds": 0}})"));
    ASSERT_TRUE(pinned.pinnedAt);
    // Zero seconds is a real time and must not be mistaken for a missing one.
    EXPECT_EQ(*pinned.pinnedAt, QDateTime::fromSecsSinceEpoch(0, Qt::UTC));
    EXPECT_FALSE(ThreadInfo::fromJson(jsonObject(R"({"pinned_at": "soon"})")).pinnedAt);
    EXPECT_EQ(ThreadInfo::fromJson({}).lastReadIndex, -1);

    DeliveryStatus d1 = DeliveryStatus::fromJson(jsonObject(R"({"recipient_id": "u", "status": "read", "read_at": "2026-01-01T00:00:00Z"})"));
    DeliveryStatus d2 = DeliveryStatus::fromJson(jsonObject(R"({"recipient_id": "u", "status": "read"})"));
    // The read time is not part of equality; the two entries differ only in that.
    EXPECT_EQ(d1, d2);
    EXPECT_EQ(defaultReactions().size(), 8);
    // The heart needs both code points: U+FE0F asks for the emoji form, and a bare U+2764 would
    // compare unequal.
    EXPECT_EQ(defaultReactions().at(1).reactionValue, QString::fromUtf8("\u2764\uFE0F"));
}

TEST(MentionAndMemeRecords, CandidatesDetailsAndAttachments) {
    struct Case {
        const char *json;
        const char *type;
        const char *mentionName;
        const char *display;
    };
    // The mention name drops a leading "@" and the display form puts one back, so "@ann" gives
    // "ann" and "@ann", never a doubled sign. A blank or non-text type becomes user, and a numeric
    // name is passed over for the username. With no name at all the display form is just "@".
    const Case cases[] = {
        {R"({"type": "  ", "name": "@ann"})", "user", "ann", "@ann"},
        {R"({"member_type": "bot", "username": "helper"})", "bot", "helper", "@helper"},
        {R"({"type": "user", "display_name": "Ann Lee"})", "user", "Ann Lee", "@Ann Lee"},
        {R"({"type": "tag", "id": "@devs"})", "tag", "devs", "@devs"},
        {R"({"type": "special", "id": "here"})", "special", "here", "@here"},
        {R"({"type": "special"})", "special", "", "@"},
        {R"({"type": 5, "name": 7, "username": "fallback"})", "user", "fallback", "@fallback"},
    };
    for (const Case &c : cases) {
        const MentionTarget t = MentionTarget::fromJson(jsonObject(c.json));
        EXPECT_EQ(t.type, c.type) << c.json;
        EXPECT_EQ(t.mentionName(), c.mentionName) << c.json;
        EXPECT_EQ(t.mentionDisplayName(), c.display) << c.json;
    }
    EXPECT_TRUE(MentionTarget::fromJson(jsonObject(R"({"type": "special", "name": "here"})")).isHere());
    // The avatar key is strict, unlike type and name, where a wrong kind falls back.
    EXPECT_THROW(MentionTarget::fromJson(jsonObject(R"({"avatar_url": 3})")), json::JsonTypeError);

    const MentionDetail detail = MentionDetail::fromJson({});
    EXPECT_EQ(detail.type, "user");
    EXPECT_EQ(detail.toJson(), jsonObject(R"({"type": "user", "target_id": "", "display_name": ""})"));
    EXPECT_THROW(MentionDetail::fromJson(jsonObject(R"({"target_id": 1})")), json::JsonTypeError);
    // Details with the same target are equal even when the display names differ.
    EXPECT_EQ(MentionDetail::fromJson(jsonObject(R"({"target_id": "a", "display_name": "x"})")),
              MentionDetail::fromJson(jsonObject(R"({"target_id": "a", "display_name": "y"})")));

    // An unknown content type reads as gif instead of failing.
    EXPECT_EQ(ContentItem::fromJson(jsonObject(R"({"content_type": "vinyl"})")).contentType, MemeContentType::gif);
    MemeAttachment byRef;
    byRef.itemId = "i1";
    // With only an item id set, no file keys are written, so the map stays a bare reference.
    EXPECT_EQ(byRef.toJson(), jsonObject(R"({"type": "meme", "item_id": "i1"})"));
    const MemeAttachment file = MemeAttachment::fromJson(jsonObject(R"({"file_id": "f", "item_id": "i", "content_type": "clip", "width": 3.7})"));
    EXPECT_EQ(file.type, MemeContentType::clip);
    EXPECT_EQ(file.width, 3);
    // The written file_type is the marker "meme", not the kind clip that was read.
    EXPECT_EQ(file.toJson().value("file_type").toString(), "meme");
    // With both ids present, the file id identifies the attachment, ahead of the item id.
    EXPECT_EQ(file.identity(), "f");
}
