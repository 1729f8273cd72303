/*
 * Feeds realtime frames, bus events and clock steps to the message provider and checks the
 * resulting list, highlights, timers and emitted events. The shared fixture fills the history
 * before it opens c1, and the tests then change that loaded list through frames. Table-driven
 * tests run their cases on one provider, so their loops undo the effects of the previous case
 * before the next. Time moves only when a test advances the clock, which lets the cases pin a
 * deadline to the exact second or millisecond. The timestamp test at the end of the tables needs
 * no provider and calls the frame decoder directly.
 */
#include "messages_fixture.h"

#include "log_capture.h"

#include <QJsonDocument>

using namespace vintorra;
using namespace vintorra::testing;
using namespace std::chrono_literals;

namespace {

// The test framework builds a new instance for each TEST_F, so changes don't leak between tests.
// Loop cases inside one test do share an instance and must reset it themselves.
class MessagesRealtimeTest : public MessagesFixture {
protected:
    // c1 holds m1..m3 by u2, "mine" (index 4) with two recipients, and "root" (index 5) with a thread.
    void SetUp() override {
        // An override replaces the base version, so the shared setup has to be called by hand, and
        // before the history is filled.
        MessagesFixture::SetUp();
        // Indexes 1 to 3 are taken here, which leaves 4 and 5 for the two messages added below.
        history.fill("c1", 1, 3);
        QJsonObject mine = messageJson("mine", 4, "me");
        mine.insert("status", "pending");
        // The order matters: the checks read u2's entry at position 0 and u3's at position 1.
        mine.insert("delivery_statuses", QJsonArray{QJsonObject{{"recipient_id", "u2"}, {"status", "sent"}},
                                                    QJsonObject{{"recipient_id", "u3"}, {"status", "sent"}}});
        // The attachment starts as uploading so that a status frame or an upload confirmation has
        // something to change.
        mine.insert("attachments", QJsonArray{QJsonObject{{"file_id", "f1"}, {"status", "uploading"}}});
        QJsonObject root = messageJson("root", 5);
        // These numbers are the starting point of later checks: one reply makes the count 3, and a
        // read up to 4 moves last_read_index from 0 and clears the single unread.
        root.insert("thread", QJsonObject{{"thread_id", "t1"}, {"title", "Talk"}, {"reply_count", 2}, {"unread_count", 1},
                                          {"last_read_index", 0}});
        history.add(mine);
        history.add(root);
        // Opening comes last so that the loaded list includes both messages added above.
        open();
    }
};

} // namespace

// Every realtime type and what it does to the list (frames of the bound conversation c1).
TEST_F(MessagesRealtimeTest, EachEventTypeChangesTheList) {
    // Each check runs right after its own frame was pushed. The lambdas return void, which the
    // ASSERT macros inside some of them require.
    struct Case {
        const char *name;
        const char *type;
        const char *payload;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"a new message goes on top, highlighted", "message.new",
         R"({"message": {"message_id": "m9", "conversation_id": "c1", "msg_index": 9, "author_id": "u2"}})",
         [&] {
             // The list is newest first, so index 9 lands above root's 5. Here the message sits
             // under a "message" key, while the reply in the next case is the payload itself; both
             // shapes are accepted.
             EXPECT_EQ(ids().first(), "m9");
             EXPECT_TRUE(provider->isNewMessage("m9"));
         }},
        {"a thread reply raises the root's count instead", "message.new",
         R"({"message_id": "r1", "conversation_id": "c1", "msg_index": 10, "author_id": "u3", "parent_message_id": "root"})",
         [&] {
             // A parent_message_id keeps the reply out of the main list. It shows only in the
             // root's summary, where the loaded count of 2 becomes 3 and the reply's author
             // becomes the last one.
             EXPECT_FALSE(provider->getMessageById("r1"));
             EXPECT_EQ(message("root").thread->replyCount, 3);
             EXPECT_EQ(message("root").thread->lastAuthorId, QString("u3"));
         }},
        {"delivered keeps the message sent", "message.delivered",
         R"({"message_id": "mine", "conversation_id": "c1", "recipient_id": "u2", "delivered_at": "2026-01-15T12:00:00Z"})",
         [&] {
             // Only u2's entry moves to delivered. With u3 still at sent, the message as a whole
             // reads as sent.
             EXPECT_EQ(message("mine").status, MessageStatus::sent);
             EXPECT_EQ(message("mine").deliveryStatuses->at(0).status, MessageStatus::delivered);
         }},
        {"read by a recipient", "message.read", R"({"message_id": "mine", "conversation_id": "c1", "recipient_id": "u3"})",
         [&] {
             // One reader is enough: u3's read turns the whole message to read although u2's entry
             // was never reported read.
             EXPECT_EQ(message("mine").status, MessageStatus::read);
             EXPECT_EQ(message("mine").deliveryStatuses->at(1).status, MessageStatus::read);
         }},
        {"conversation read by another reader", "conversation.read",
         R"({"conversation_id": "c1", "reader_id": "u3", "last_read_index": 2})",
         [&] {
             // The read position is inclusive: last_read_index 2 covers m2 at index 2, but m3 at
             // index 3 stays sent.
             EXPECT_EQ(message("m2").status, MessageStatus::read);
             EXPECT_EQ(message("m3").status, MessageStatus::sent);
         }},
        {"failure of a pending message", "message.failed",
         R"({"message_id": "mine", "conversation_id": "c1", "recipient_id": "u2", "error_message": "blocked"})",
         [&] {
             // A single recipient's failure fails the pending message, and the error text is kept
             // on that recipient's entry, not on the other's.
             EXPECT_EQ(message("mine").status, MessageStatus::failed);
             EXPECT_EQ(message("mine").deliveryStatuses->at(0).errorMessage, QString("blocked"));
         }},
        {"edit", "message.edited", R"({"message_id": "m2", "conversation_id": "c1", "text": "better", "edited_at": {"seconds": 1700000000}})",
         [&] {
             // The edit time comes as an object with seconds and no nanos, which is read as a
             // whole second.
             EXPECT_EQ(message("m2").text, "better");
             EXPECT_EQ(message("m2").editedAt, QDateTime::fromSecsSinceEpoch(1700000000));
         }},
        {"delete", "message.deleted", R"({"message_id": "mine", "conversation_id": "c1"})",
         [&] {
             // Deletion keeps the row and flags it, so the message can still be looked up by its
             // id, but its attachments are dropped.
             EXPECT_TRUE(message("mine").isDeleted);
             EXPECT_TRUE(message("mine").attachments.isEmpty());
             EXPECT_EQ(eventsNamed("InteractiveMessageDeletedEvent").size(), 1);
         }},
        {"mention read", "message.mention_read", R"({"message_id": "m3", "conversation_id": "c1"})",
         [&] {
             // Comparing the whole list pins both the event's text and that it was emitted exactly
             // once.
             EXPECT_TRUE(provider->readMentionIds().contains("m3"));
             EXPECT_EQ(eventsNamed("MentionReadEvent"), QStringList{"MentionReadEvent(messageId: m3, conversationId: c1)"});
         }},
        {"thread summary update", "message.update",
         R"({"message_id": "root", "conversation_id": "c1", "thread": {"thread_id": "t1", "reply_count": 7}})",
         [&] { EXPECT_EQ(message("root").thread->replyCount, 7); }},
        {"thread created on a loaded root, any conversation", "thread.created", R"({"root_message_id": "m1", "thread_id": "t9"})",
         [&] {
             // The frame names no conversation, so the root is found by its message id alone.
             // Title and read position are missing too and get the defaults "Thread" and -1. The
             // ASSERT keeps the lines below from reading an empty optional.
             ASSERT_TRUE(message("m1").thread);
             EXPECT_EQ(message("m1").thread->threadId, "t9");
             EXPECT_EQ(message("m1").thread->title, "Thread");
             EXPECT_EQ(message("m1").thread->lastReadIndex, -1);
         }},
        {"attachment ready for any other status text", "message.attachment_updated",
         R"({"message_id": "mine", "conversation_id": "c1", "file_id": "f1", "status": "done", "width": 640.7})",
         [&] {
             // "done" is not a status the other cases use, yet it counts as ready. The fractional
             // width is cut, not rounded: 640.7 gives 640.
             EXPECT_EQ(message("mine").attachments.first().status, FileAttachmentStatus::ready);
             EXPECT_EQ(message("mine").attachments.first().width, std::optional<qint64>(640));
         }},
        {"reactions replaced", "message.reaction.updated",
         R"({"message_id": "m1", "conversation_id": "c1", "reactions": [{"reaction_key": "fire", "reaction_value": "🔥", "count": 2}]})",
         [&] {
             // The frame carries the full set of reactions, so exactly its one entry must remain.
             // The ASSERT guards the call to first() below.
             ASSERT_EQ(message("m1").reactions.size(), 1);
             EXPECT_EQ(message("m1").reactions.first().count, 2);
         }},
        {"presets of a space dropped", "message.reaction.presets.updated", R"({"space_id": "s1"})",
         [&] {
             // This frame is keyed by space, not by conversation, and the event passes that space
             // id on.
             EXPECT_FALSE(provider->getReactionPresets("s1"));
             EXPECT_EQ(eventsNamed("PresetsUpdatedEvent"), QStringList{"PresetsUpdatedEvent(spaceId: s1)"});
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Leaving the conversation makes open() below load c1 afresh. Without it the cases would
        // build on each other: the delete case empties the attachments of "mine", which the
        // attachment case reads later.
        provider->setSelectedConversation(std::nullopt);
        // Events pile up over the loop, and the checks that count them need those of earlier cases
        // gone.
        events.clear();
        open();
        push(c.type, jsonObject(c.payload));
        c.check();
    }
}

TEST_F(MessagesRealtimeTest, OtherConversationsEventsChangeNothing) {
    // A copy taken before the frames, so later changes to the provider's list can't alter what is
    // compared against.
    const QList<Message> before = provider->messages();
    // Most frames reuse ids that are loaded in c1 but name c2, so the conversation id alone must
    // keep them out. The last one names no conversation and has a number as its text.
    const char *frames[][2] = {
        {"message.new", R"({"message_id": "x", "conversation_id": "c2", "msg_index": 9})"},
        {"message.edited", R"({"message_id": "m1", "conversation_id": "c2", "text": "no"})"},
        {"message.deleted", R"({"message_id": "m1", "conversation_id": "c2"})"},
        {"message.read", R"({"message_id": "mine", "conversation_id": "c2", "recipient_id": "u3"})"},
        {"message.reaction.updated", R"({"message_id": "m1", "conversation_id": "c2"})"},
        {"message.attachment_updated", R"({"message_id": "mine", "conversation_id": "c2", "file_id": "f1", "status": "failed"})"},
        {"message.edited", R"({"message_id": "m1", "text": 5})"},  // a wrong kind of value drops the frame
    };
    for (const auto &f : frames) push(f[0], jsonObject(f[1]));
    const QList<Message> after = provider->messages();
    // Stops the test on a size mismatch, since the loop reads both lists by the same index.
    ASSERT_EQ(after.size(), before.size());
    for (qsizetype i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after.at(i).text, before.at(i).text);
        EXPECT_EQ(after.at(i).status, before.at(i).status);
        EXPECT_EQ(after.at(i).isDeleted, before.at(i).isDeleted);
    }
    // Dropped frames must stay silent as well as leave the rows alone.
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(MessagesRealtimeTest, ThreadReadByMeClearsItsUnreadCount) {
    // The conversation_id here is the thread's id t1, not c1; the provider finds the root through
    // its thread summary.
    push("conversation.read", jsonObject(R"({"conversation_id": "t1", "reader_id": "u2", "last_read_index": 4})"));
    EXPECT_EQ(message("root").thread->unreadCount, 1);  // another reader
    push("conversation.read", jsonObject(R"({"conversation_id": "t1", "reader_id": "me", "last_read_index": 4})"));
    // The reader's id decides: the same frame with "me" clears the count and moves the read
    // position from 0 to 4.
    EXPECT_EQ(message("root").thread->unreadCount, 0);
    EXPECT_EQ(message("root").thread->lastReadIndex, 4);
}

TEST_F(MessagesRealtimeTest, DuplicateArrivalAddsNothing) {
    // m3 is already loaded from the history with this index, so the frame repeats a known id and
    // must not add a row.
    push("message.new", messageJson("m3", 3));
    EXPECT_EQ(ids().count("m3"), 1);
}

// Each new message is highlighted for three seconds from its own arrival (not from the end of the
// frame it waited for); a burst arms no timer per message (one for the highlights, one for the
// frame), and opening another conversation ends every highlight.
TEST_F(MessagesRealtimeTest, NewMessageHighlightsEndInArrivalOrder) {
    // The clock may already hold timers from the setup, so the checks below compare against this
    // count and not against zero.
    const int timersBefore = clock.activeTimerCount();
    // n1 arrives at 0 s, so its highlight is due to end at 3 s.
    push("message.new", messageJson("n1", 11));
    clock.advance(1s);
    // Sends a hundred messages at the 1 s mark: i = 12 gives n2 and i = 111 gives n101. Their
    // highlights end at 4 s.
    for (int i = 12; i < 112; ++i) push("message.new", messageJson(QStringLiteral("n%1").arg(i - 10), i));
    EXPECT_LE(clock.activeTimerCount(), timersBefore + 2);
    // The clock now stands at 3 s: n1 has had its three seconds, while the burst has had two.
    clock.advance(2s);
    EXPECT_FALSE(provider->isNewMessage("n1"));
    EXPECT_TRUE(provider->isNewMessage("n2"));
    EXPECT_TRUE(provider->isNewMessage("n101"));
    clock.advance(1s);
    EXPECT_FALSE(provider->isNewMessage("n2"));
    EXPECT_FALSE(provider->isNewMessage("n101"));
    // Once the last highlight has ended, nothing may stay armed.
    EXPECT_EQ(clock.activeTimerCount(), timersBefore);

    // No time passes after this arrival, so only the switch to c2 can end its highlight.
    push("message.new", messageJson("n200", 200));
    open("c2");
    EXPECT_FALSE(provider->isNewMessage("n200"));
}

// The stale agent-run check of edits carrying bot metadata.
TEST_F(MessagesRealtimeTest, StaleAgentRunEditsAreIgnored) {
    // Builds the metadata as compact JSON text, because the field carries a string and not a
    // nested object.
    const auto run = [](int sequence, bool terminal, const char *status = "running") {
        return QString::fromUtf8(QJsonDocument(QJsonObject{{"version", 1}, {"kind", "agent_run"},
                                                            {"agent_run", QJsonObject{{"sequence", sequence},
                                                                                      {"is_terminal", terminal},
                                                                                      {"status", status}}}})
                                     .toJson(QJsonDocument::Compact));
    };
    struct Case {
        const char *name;
        // An empty string means the loaded message gets no metadata key at all.
        QString loaded;  // the loaded message's metadata
        QJsonValue incoming;  // undefined: the key is left out
        const char *text;
        bool applied;
    };
    // With sequence 5 loaded, 4 is dropped and 6 is applied, unless the loaded run was already
    // terminal. An equal sequence passes only if both text and state match. Once an agent run is
    // loaded, metadata that is present but not an agent run drops the edit, whereas a missing key
    // or null lets it through.
    const Case cases[] = {
        {"lower sequence", run(5, false), run(4, false), "v", false},
        {"higher sequence", run(5, false), run(6, false), "v", true},
        {"non-terminal after terminal", run(5, true, "done"), run(6, false), "v", false},
        {"equal sequence, same text and state", run(5, false), run(5, false), "hello", true},
        {"equal sequence, other text", run(5, false), run(5, false), "v", false},
        {"equal sequence, other state", run(5, false), run(5, false, "waiting"), "hello", false},
        {"metadata of a wrong kind", run(5, false), QJsonValue(7), "v", false},
        {"new metadata not an agent run", run(5, false), QJsonValue("{}"), "v", false},
        {"metadata left out", run(5, false), QJsonValue(QJsonValue::Undefined), "v", true},
        {"metadata cleared", run(5, false), QJsonValue(QJsonValue::Null), "v", true},
        {"loaded message is no agent run", QString(), run(1, false), "v", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QJsonObject bot = messageJson("bot", 20);
        if (!c.loaded.isEmpty()) bot.insert("bot_metadata_json", c.loaded);
        push("message.new", bot);
        // The edit time is what shows an applied edit in the equal-sequence case, where the new
        // text "hello" is the same as the loaded one.
        QJsonObject edit{{"message_id", "bot"}, {"conversation_id", "c1"}, {"text", c.text}, {"edited_at", "2026-01-15T12:30:00Z"}};
        // Null is inserted as a real value, so "cleared" and "left out" reach the provider as two
        // different frames.
        if (!c.incoming.isUndefined()) edit.insert("bot_metadata_json", c.incoming);
        push("message.edited", edit);
        // A dropped edit must leave both fields alone: no edit time and the loaded text "hello".
        EXPECT_EQ(message("bot").editedAt.has_value(), c.applied);
        EXPECT_EQ(message("bot").text, c.applied ? QString(c.text) : QString("hello"));
        // The next case loads another message under the same id, which would be taken for a
        // duplicate if this one stayed.
        provider->removeMessage("bot");
    }
}

TEST_F(MessagesRealtimeTest, EditSeverityFollowsTheMetadataRules) {
    QJsonObject bot = messageJson("bot", 20);
    // This metadata describes no agent run, so the stale-run check doesn't hold back the edits
    // below.
    bot.insert("bot_metadata_json", "{\"a\":1}");
    bot.insert("severity", "info");
    push("message.new", bot);
    push("message.edited", jsonObject(R"({"message_id": "bot", "conversation_id": "c1", "text": "t", "severity": "warning"})"));
    // The first edit has no metadata key, so the loaded metadata stays while the severity changes
    // from info to warning, and no replaced event is sent.
    EXPECT_EQ(message("bot").botMetadataJson, QString("{\"a\":1}"));
    EXPECT_EQ(message("bot").severity, QString("warning"));
    EXPECT_TRUE(eventsNamed("InteractiveMessageReplacedEvent").isEmpty());
    // Empty strings clear: both fields end up without a value, and dropping the metadata sends one
    // replaced event.
    push("message.edited", jsonObject(R"({"message_id": "bot", "conversation_id": "c1", "text": "t", "bot_metadata_json": "", "severity": ""})"));
    EXPECT_FALSE(message("bot").botMetadataJson);
    EXPECT_FALSE(message("bot").severity);
    EXPECT_EQ(eventsNamed("InteractiveMessageReplacedEvent").size(), 1);
}

TEST_F(MessagesRealtimeTest, MessageBodiesStayOutOfTheLog) {
    // The capture has to exist before the frames are pushed, or their log lines would be missed.
    LogCapture log;
    push("message.new", messageJson("m9", 9, "u2", "c1", "the secret plan"));
    push("message.edited", jsonObject(R"({"message_id": "m9", "conversation_id": "c1", "text": "a secret edit"})"));
    // Shows that the message was really taken in; the search for "secret" would also pass if
    // nothing had been handled.
    ASSERT_TRUE(provider->getMessageById("m9"));
    EXPECT_TRUE(log.contains("m9"));
    EXPECT_FALSE(log.joined().contains("secret"));
}

// The 120 s watch of an uploading attachment, and confirmations that come early or late.
TEST_F(MessagesRealtimeTest, UploadStatesFollowConfirmationsAndTheWatch) {
    // Sends a message whose reply still lists f7 as uploading, which is what starts the watch. The
    // reply is queued before the send because the send waits for it.
    const auto sentWithFile = [&](const QString &id, qint64 index) {
        QJsonObject m = messageJson(id, index, "me");
        m.insert("attachments", QJsonArray{QJsonObject{{"file_id", "f7"}, {"status", "uploading"}}});
        client.replyWith("message.send", QJsonObject{{"message", m}});
        EXPECT_TRUE(runTask(provider->sendMessage("c1", "file", {OutgoingAttachment::of(FileAttachment{.fileId = "f7"})})));
    };
    sentWithFile("s1", 30);
    EXPECT_TRUE(provider->hasPendingUploadTimer("f7"));
    // One second short of the limit nothing has changed; the next second completes the 120 and
    // fails the attachment.
    clock.advance(119s);
    EXPECT_EQ(message("s1").attachments.first().status, FileAttachmentStatus::uploading);
    clock.advance(1s);
    EXPECT_EQ(message("s1").attachments.first().status, FileAttachmentStatus::failed);
    // The service had the file after all: a late confirmation makes it ready.
    bus.emit(FileUploadConfirmedEvent("f7"));
    // The event takes effect once the event loop has run, so the check has to come after this.
    pumpEvents();
    EXPECT_EQ(message("s1").attachments.first().status, FileAttachmentStatus::ready);

    // A confirmation that arrives before the send's reply is applied when the message lands.
    bus.emit(FileUploadConfirmedEvent("f8"));
    pumpEvents();
    // No loaded message holds f8 yet, so the confirmation is kept until one does.
    EXPECT_EQ(provider->pendingUploadConfirmationCount(), 1);
    QJsonObject early = messageJson("s2", 31, "me");
    early.insert("attachments", QJsonArray{QJsonObject{{"file_id", "f8"}, {"status", "uploading"}}});
    client.replyWith("message.send", QJsonObject{{"message", early}});
    runTask(provider->sendMessage("c1", "file", {OutgoingAttachment::of(FileAttachment{.fileId = "f8"})}));
    // The reply itself says uploading; the kept confirmation turns it to ready and is used up by
    // that, so the count returns to 0.
    EXPECT_EQ(message("s2").attachments.first().status, FileAttachmentStatus::ready);
    EXPECT_EQ(provider->pendingUploadConfirmationCount(), 0);

    // A failure report marks it failed at once and ends the watch.
    sentWithFile("s3", 32);
    // f7 is used again, but s1's copy is already ready, so the report concerns s3's uploading one.
    bus.emit(FileUploadFailedEvent("f7", "too big"));
    pumpEvents();
    EXPECT_EQ(message("s3").attachments.first().status, FileAttachmentStatus::failed);
    EXPECT_FALSE(provider->hasPendingUploadTimer("f7"));
}

TEST_F(MessagesRealtimeTest, ConfirmationReadiesOnlyTheNewestUploadingCopy) {
    // Index 6 makes this copy of f1 newer than the one on "mine" at index 4, and both are still
    // uploading.
    QJsonObject again = messageJson("again", 6, "me");
    again.insert("attachments", QJsonArray{QJsonObject{{"file_id", "f1"}, {"status", "uploading"}}});
    push("message.new", again);
    // The confirmation names just the file, so the provider must choose between the two messages
    // that hold it.
    bus.emit(FileUploadConfirmedEvent("f1"));
    pumpEvents();
    EXPECT_EQ(message("again").attachments.first().status, FileAttachmentStatus::ready);
    EXPECT_EQ(message("mine").attachments.first().status, FileAttachmentStatus::uploading);
}

TEST_F(MessagesRealtimeTest, AttentionDwellReportsSeenOnce) {
    MessagesProvider::Selection attention;
    attention.attentionCount = 1;
    // Index 4 is the position of "mine", the message that is marked as seen below.
    attention.attentionCursorMsgIndex = 4;
    provider->setSelectedConversation(conversation(), attention);
    // Time spent before the message is seen must not count: a dwell measured from the selection
    // would end after 700 ms more, not 1100.
    clock.advance(400ms);
    provider->markAttentionSeen("mine");
    provider->markAttentionHidden("mine");  // hiding does not stop the report
    provider->markAttentionSeen("mine");
    clock.advance(1099ms);
    EXPECT_TRUE(link.attentionSeen.isEmpty());
    // Completes 1100 ms since the first sighting. The report goes out at this point and the
    // attention count drops to 0.
    clock.advance(1ms);
    EXPECT_EQ(link.attentionSeen, QStringList{"c1"});
    EXPECT_EQ(provider->attentionCount(), 0);
    // Neither the second sighting nor further waiting may lead to another report.
    clock.advance(5s);
    EXPECT_EQ(link.attentionSeen.size(), 1);
}

TEST(MessageEventTimes, SecondsNanosAndText) {
    struct Case {
        const char *name;
        QJsonValue value;
        // No value means that the input must be refused, not read as time zero.
        std::optional<qint64> msSinceEpoch;
    };
    // Nanos are cut to whole milliseconds: 500000000 adds 500, while 999999 adds nothing. Nanos of
    // a wrong kind count as zero, but seconds of a wrong kind make the whole time unreadable, even
    // if the text holds digits. The ISO text names the same instant as 1700000000 seconds.
    const Case cases[] = {
        {"half a second", QJsonObject{{"seconds", 1700000000}, {"nanos", 500000000}}, 1700000000500},
        {"under a millisecond", QJsonObject{{"seconds", 1700000000}, {"nanos", 999999}}, 1700000000000},
        {"nanos not an integer", QJsonObject{{"seconds", 1700000000}, {"nanos", "5"}}, 1700000000000},
        {"seconds not an integer", QJsonObject{{"seconds", "1700000000"}}, std::nullopt},
        {"text", QJsonValue("2023-11-14T22:13:20Z"), 1700000000000},
        {"unreadable text", QJsonValue("yesterday"), std::nullopt},
        {"a number", QJsonValue(5), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto at = MessageFrameDecoder::parseTimestamp(c.value);
        // After this, a parsed value implies an expected one, so reading the optional below can't
        // fail.
        ASSERT_EQ(at.has_value(), c.msSinceEpoch.has_value());
        if (at) {
            EXPECT_EQ(at->toMSecsSinceEpoch(), *c.msSinceEpoch);
        }
    }
}

// Arrivals wait for the end of their event-loop turn; an event about one of them in the same turn
// (an edit, a reply to it, its deletion) still finds it, and a repeated frame adds no second row.
TEST_F(MessagesRealtimeTest, EventsInTheTurnOfAnArrivalFindIt) {
    history.fill("c1", 1, 3);
    provider->activate();
    open();
    // Wraps the payload in the envelope the client receives, with the type beside it.
    const auto frame = [](const QString &type, const QJsonObject &payload) { return QJsonObject{{"type", type}, {"payload", payload}}; };
    // The six frames go in without running the event loop between them; a pumpEvents() in the
    // middle would split them over several turns.
    client.pushEvent(frame("message.new", messageJson("n4", 4)));
    client.pushEvent(frame("message.new", messageJson("n4", 4)));
    client.pushEvent(frame("message.new", messageJson("n5", 5)));
    client.pushEvent(frame("message.edited", jsonObject(R"({"message_id": "n4", "conversation_id": "c1", "text": "better"})")));
    client.pushEvent(frame("message.new", messageJson("n6", 6)));
    client.pushEvent(frame("message.deleted", jsonObject(R"({"message_id": "n6", "conversation_id": "c1"})")));
    pumpEvents();
    // The deleted n6 keeps its place on top, and n5 follows it.
    EXPECT_EQ(ids().mid(0, 2), (QStringList{"n6", "n5"}));
    EXPECT_EQ(ids().count("n4"), 1);
    EXPECT_EQ(message("n4").text, "better");
    EXPECT_TRUE(message("n6").isDeleted);
    // The read position covers the highest index that arrived, 6, even though that message was
    // deleted in the same turn.
    EXPECT_EQ(payloadsOf("message.mark_read").last().value("msg_index").toInteger(), 6);
}
