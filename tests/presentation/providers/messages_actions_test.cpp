/*
 * Checks what sending, editing, deleting and reacting do to the messages of an open conversation,
 * over a scripted client and recorded events. The tests start with c1 open and holding m1 to m3,
 * listed newest first. The usual path is to script or hold a reply, run the action, look at the
 * optimistic state, then release the reply and see whether the change stands or is undone. Failed
 * sends divide further: a refused one leaves a local copy to retry, one that never left goes out
 * again on reconnection, and one with an unknown outcome waits for its stored original.
 */
#include "messages_fixture.h"

#include "core/exceptions/api_exception.h"
#include "core/exceptions/not_sent.h"

#include <QJsonDocument>

using namespace vintorra;
using namespace vintorra::testing;
using namespace std::chrono_literals;

namespace {

class MessagesActionsTest : public MessagesFixture {
protected:
    // The history has to be filled before open(), because opening the conversation is what loads
    // it.
    void SetUp() override {
        MessagesFixture::SetUp();
        history.fill("c1", 1, 3);
        open();
    }

    // The stored message is written by "me". Its conversation can differ from the one sent to,
    // which lets a test have the service store it elsewhere.
    void replySent(const QString &id, qint64 index, const QString &conversation = QStringLiteral("c1"),
                   const QString &text = QStringLiteral("hi")) {
        client.replyWith("message.send", QJsonObject{{"message", messageJson(id, index, "me", conversation, text)}});
    }

    // ids() lists the newest message first. The list must not be empty, since first() has nothing
    // to return then.
    const Message &top() const { return message(ids().first()); }
};

} // namespace

TEST_F(MessagesActionsTest, SendOutcomes) {
    struct Case {
        const char *name;
        std::function<void()> script;
        QList<OutgoingAttachment> attachments;
        // What sendMessage() resolves to. It is true for an ephemeral reply and for a message
        // stored elsewhere as well, although neither adds anything to the list.
        bool result;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"stored: on top, sent, highlighted", [&] { replySent("s1", 4); }, {}, true,
         [&] {
             EXPECT_EQ(top().id, "s1");
             EXPECT_EQ(top().status, MessageStatus::sent);
             EXPECT_TRUE(provider->isNewMessage("s1"));
             EXPECT_EQ(provider->actionErrorText(), "");
         }},
        {"stored in another conversation: nothing added", [&] { replySent("s1", 4, "c9"); }, {}, true,
         [&] { EXPECT_EQ(ids().first(), "m3"); }},
        {"ephemeral reply", [&] { client.replyWith("message.send", jsonObject(R"({"ephemeral": true, "ephemeral_content": "pong"})")); },
         {}, true,
         [&] {
             // The ephemeral text leaves as an event carrying the conversation id; the message
             // list keeps m3 on top.
             EXPECT_EQ(ids().first(), "m3");
             EXPECT_EQ(provider->actionErrorText(), "");
             ASSERT_EQ(eventsNamed("SlashCommandEphemeralEvent").size(), 1);
             EXPECT_TRUE(eventsNamed("SlashCommandEphemeralEvent").first().contains("conversationId: c1"));
         }},
        {"recipient deleted: a copy without retry", [&] { client.replyWith("message.send", jsonObject(R"({"error_code": "RECIPIENT_DELETED"})")); },
         {}, false,
         [&] {
             EXPECT_TRUE(top().isLocal());
             // This flag sets the copy apart from an ordinary failed one, which can be retried.
             EXPECT_TRUE(top().systemData->value("_retryDisabled").toBool());
             EXPECT_EQ(link.companionsDeleted, QStringList{"c1"});
             EXPECT_EQ(provider->actionErrorText(), "recipient deleted their account");
             // Nobody can receive it: reconnections leave it where it is.
             const QString copy = top().id;
             for (int i = 0; i < 2; ++i) {
                 bus.emit(WebSocketConnectedEvent(true, 5s));
                 pumpEvents();
             }
             // The one request counted is the original send; a re-send on either reconnection
             // would raise it.
             EXPECT_EQ(client.count("message.send"), 1);
             EXPECT_EQ(top().id, copy);
         }},
        {"refused: a failed local copy keeping the files for a retry", [&] { client.replyError("message.send", "flood"); },
         {OutgoingAttachment::of(FileAttachment{.fileId = "f1", .fileName = "a.pdf", .fileType = "document"})}, false,
         [&] {
             // Taken by value, because the retry below removes this message from the list while
             // its id is still in use.
             const Message copy = top();
             EXPECT_TRUE(copy.id.startsWith("local_"));
             // The prefix "local_" takes 6 characters and the generated part 36, so 42 in all.
             EXPECT_EQ(copy.id.size(), 6 + 36);
             EXPECT_EQ(copy.status, MessageStatus::failed);
             // One above the newest loaded index, 3 + 1, which keeps the copy on top.
             EXPECT_EQ(copy.msgIndex, 4);
             EXPECT_EQ(copy.authorId, "me");
             // The visible copy shows no attachments, yet the retry below sends them. The files
             // are therefore kept apart from the message, and dropping them would only be noticed
             // on the re-send.
             EXPECT_TRUE(copy.attachments.isEmpty());
             EXPECT_EQ(provider->actionErrorText(), "flood");
             // Its re-send carries the same files.
             const QJsonValue sent = payloadsOf("message.send").last().value("attachments");
             EXPECT_EQ(sent.toArray().size(), 1);
             // Replaces the scripted refusal, so the retry succeeds and s1 takes the place of the
             // local copy.
             replySent("s1", 4);
             runTask(provider->retryMessage(copy.id));
             EXPECT_EQ(payloadsOf("message.send").last().value("attachments"), sent);
             EXPECT_EQ(top().id, "s1");
         }},
        {"invalid: nothing sent, a local copy", [] {}, {}, false,
         [&] {
             EXPECT_TRUE(top().isLocal());
             EXPECT_EQ(provider->actionErrorText(), "Message must contain either text or attachments");
             // Validation runs before the request, so the failed copy appears without the service
             // having been asked.
             EXPECT_EQ(client.count("message.send"), 0);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Deselecting and reopening starts each row from m1 to m3 again. Without it, s1 from the
        // first row would still be on top where later rows expect m3.
        provider->setSelectedConversation(std::nullopt);
        open();
        // The checks use absolute counts, such as no request at all in the invalid row, so records
        // of the row before have to go.
        client.clearRequests();
        events.clear();
        link.companionsDeleted.clear();
        c.script();
        // The row's name selects the input: one starting with "invalid" sends three blanks instead
        // of "hi". Renaming that row changes what it tests.
        const QString text = QString(c.name).startsWith("invalid") ? QStringLiteral("   ") : QStringLiteral("hi");
        EXPECT_EQ(runTask(provider->sendMessage("c1", text, c.attachments)), c.result);
        pumpEvents();
        c.check();
    }
}

TEST_F(MessagesActionsTest, TwoFailedSendsStackAboveTheNewestMessage) {
    client.replyError("message.send", "flood");
    runTask(provider->sendMessage("c1", "a"));
    runTask(provider->sendMessage("c1", "b"));
    // Each failed copy goes one above the current top: "a" gets 3 + 1 = 4, then "b" gets 4 + 1 =
    // 5. Counting from the newest stored message would give both the same index.
    EXPECT_EQ(message(ids().at(0)).msgIndex, 5);
    EXPECT_EQ(message(ids().at(1)).msgIndex, 4);
}

TEST_F(MessagesActionsTest, ReplyRaisesTheParentsThreadAtOnce) {
    QJsonObject root = messageJson("root", 4);
    root.insert("thread", QJsonObject{{"thread_id", "t1"}, {"reply_count", 2}});
    push("message.new", root);
    replySent("r1", 5);
    // The last argument names the parent, which has to reach the request as parent_message_id.
    runTask(provider->sendMessage("c1", "hi", {}, {}, QString("root")));
    // The count goes from 2 to 3 without any thread update from the service. The read index,
    // absent from the pushed JSON, is set to 2 along with it.
    EXPECT_EQ(message("root").thread->replyCount, 3);
    EXPECT_EQ(message("root").thread->lastReadIndex, 2);
    EXPECT_EQ(payloadsOf("message.send").last().value("parent_message_id").toString(), "root");
}

TEST_F(MessagesActionsTest, FirstMessageToAPendingDirectChatCreatesIt) {
    Conversation pending = conversation("pending:u7");
    provider->setSelectedConversation(pending);
    pumpEvents();
    // Selecting a pending chat must not ask for its history, so the count stays at the one request
    // made for c1 during set-up.
    EXPECT_EQ(history.listRequests, 1);  // c1 only

    // Creating the chat fails: nothing is sent and no copy is left.
    link.error = "not allowed";
    // Unlike a refused send, a failed creation leaves no local copy: the error text is the only
    // trace.
    EXPECT_FALSE(runTask(provider->sendMessage("pending:u7", "hi")));
    EXPECT_EQ(provider->actionErrorText(), "not allowed");
    EXPECT_EQ(client.count("message.send"), 0);
    EXPECT_TRUE(provider->messages().isEmpty());

    link.createdChat = conversation("d1");
    // The reply is stored in d1, so it is listed only if the provider has moved from the pending
    // id to the created one before handling it.
    replySent("s1", 1, "d1");
    EXPECT_TRUE(runTask(provider->sendMessage("pending:u7", "hi")));
    EXPECT_EQ(provider->currentConversationIdText(), "d1");
    // The link is told to select the new chat as well, so the rest of the application follows the
    // change of id.
    EXPECT_EQ(link.selected, QStringList{"d1"});
    EXPECT_EQ(payloadsOf("message.send").last().value("conversation_id").toString(), "d1");
    EXPECT_EQ(ids(), QStringList{"s1"});

    // Without a space nothing can be created.
    Conversation spaceless = conversation("pending:u8", "");
    provider->setSelectedConversation(spaceless);
    EXPECT_FALSE(runTask(provider->sendMessage("pending:u8", "hi")));
    EXPECT_EQ(provider->actionErrorText(), "Cannot create chat: space context missing");
}

// A message whose outcome is unknown (time-out, connection lost after the write) is never re-sent
// on its own; when the stored original arrives, the failed copy gives way to it.
TEST_F(MessagesActionsTest, UnknownOutcomeIsNotResentAndGivesWayToTheOriginal) {
    // Throwing a time-out leaves open whether the service stored the message. Sending it again
    // could therefore store it twice.
    client.setHandler("message.send", [](const FakeWebSocketClient::Request &) -> QJsonObject {
        throw TimeoutException::request("message.send", 45s);
    });
    EXPECT_FALSE(runTask(provider->sendMessage("c1", "did it go?")));
    ASSERT_TRUE(top().isLocal());
    // The id is kept because the copy is looked up again after it should have left the list.
    const QString copy = top().id;

    bus.emit(WebSocketConnectedEvent(true, 20s));
    pumpEvents();
    EXPECT_EQ(client.count("message.send"), 1);  // not sent a second time
    EXPECT_TRUE(provider->getMessageById(copy));

    // The original has the author, text and index of the copy but a different id, so the id alone
    // cannot connect the two.
    push("message.new", messageJson("orig", 4, "me", "c1", "did it go?"));
    EXPECT_FALSE(provider->getMessageById(copy));
    EXPECT_EQ(ids(), (QStringList{"orig", "m3", "m2", "m1"}));
}

TEST_F(MessagesActionsTest, CatchUpBringsTheOriginalOfAnUnknownOutcome) {
    client.setHandler("message.send", [](const FakeWebSocketClient::Request &) -> QJsonObject {
        throw NetworkException("Connection lost");
    });
    runTask(provider->sendMessage("c1", "did it go?"));
    ASSERT_TRUE(top().isLocal());
    // Added to the history without a push, so the original can reach the list only through the
    // fetch started by the sync event below. The failed copy has to give way on this path too.
    history.add(messageJson("orig", 4, "me", "c1", "did it go?"));
    bus.emit(SyncMessagesEvent(std::nullopt, {{"s1", clock.now()}}));
    pumpEvents();
    EXPECT_EQ(ids(), (QStringList{"orig", "m3", "m2", "m1"}));
}

// A message that never left the client is re-sent on reconnection, once, oldest first.
TEST_F(MessagesActionsTest, NeverSentMessagesAreResentOnReconnection) {
    client.setConnected(false);
    runTask(provider->sendMessage("c1", "first"));
    runTask(provider->sendMessage("c1", "second"));
    // The client counts attempts made while disconnected, so both failed sends are already in the
    // total.
    ASSERT_EQ(client.count("message.send"), 2);
    client.setConnected(true);
    int stored = 10;
    client.setHandler("message.send", [&](const FakeWebSocketClient::Request &r) {
        return QJsonObject{{"payload", QJsonObject{{"message", messageJson(QStringLiteral("s%1").arg(stored), stored, "me", "c1",
                                                                           r.payload->value("text").toString())}}}};
    });
    // The flag is false for a first connection and true for a reconnection; only the latter starts
    // the re-sending.
    bus.emit(WebSocketConnectedEvent(false));
    pumpEvents();
    EXPECT_EQ(client.count("message.send"), 2);  // not on a first connection
    bus.emit(WebSocketConnectedEvent(true, 5s));
    pumpEvents();
    const auto sends = payloadsOf("message.send");
    ASSERT_EQ(sends.size(), 4);
    // Entries 0 and 1 are the offline attempts, so the re-sends are 2 and 3, in the order in which
    // they were written.
    EXPECT_EQ(sends.at(2).value("text").toString(), "first");
    EXPECT_EQ(sends.at(3).value("text").toString(), "second");
    for (const Message &m : provider->messages()) EXPECT_FALSE(m.isLocal());
    // Nothing is left to re-send after the first round, so a second reconnection keeps the total
    // at 4.
    bus.emit(WebSocketConnectedEvent(true, 5s));
    pumpEvents();
    EXPECT_EQ(client.count("message.send"), 4);
}

TEST_F(MessagesActionsTest, EditAndDeleteAreUndoneWhenRefused) {
    client.holdReplies("message.edit");
    // Pending starts the task without waiting for it, so the optimistic text can be checked while
    // the reply is on hold.
    Pending<bool> edit(provider->editMessage("m2", "changed"));
    EXPECT_EQ(message("m2").text, "changed");
    EXPECT_TRUE(message("m2").editedAt);
    // The refusal is scripted after the request went out; it is still what release() delivers.
    client.replyError("message.edit", "too late");
    client.release("message.edit");
    pumpEvents();
    ASSERT_TRUE(edit.done());
    EXPECT_FALSE(edit.value());
    EXPECT_EQ(message("m2").text, "hello");
    // The edit mark has to be undone with the text, or the message would look edited with its old
    // words.
    EXPECT_FALSE(message("m2").editedAt);
    EXPECT_EQ(provider->actionErrorText(), "too late");

    client.holdReplies("message.delete");
    Pending<void> removal(provider->deleteMessage("m3"));
    // Deleting keeps the message in the list, marked and with its text blanked. The old text must
    // be remembered until the answer, because a refusal brings it back.
    EXPECT_TRUE(message("m3").isDeleted);
    EXPECT_EQ(message("m3").text, "");
    client.replyError("message.delete", "forbidden");
    client.release("message.delete");
    pumpEvents();
    EXPECT_FALSE(message("m3").isDeleted);
    EXPECT_EQ(message("m3").text, "hello");
    EXPECT_EQ(provider->actionErrorText(), "forbidden");

    // Accepted: the change stays.
    client.replyWith("message.edit", {});
    EXPECT_TRUE(runTask(provider->editMessage("m1", "fine")));
    EXPECT_EQ(message("m1").text, "fine");
    // A successful action clears the error left by the refused deletion.
    EXPECT_EQ(provider->actionErrorText(), "");
}

TEST_F(MessagesActionsTest, ReactionToggleIsOptimisticAndReconciled) {
    struct Case {
        const char *name;
        const char *reactions;  // the message's reactions before
        const char *key;
        QList<std::pair<QString, qint64>> optimistic;  // key, count
    };
    // The toggle moves the count by one: 3 becomes 2 when the own reaction is taken back and 4
    // when joining. An own single reaction would drop to 0, so its entry disappears.
    const Case cases[] = {
        {"new key joins at the end", R"([{"reaction_key": "fire", "count": 2}])", "heart", {{"fire", 2}, {"heart", 1}}},
        {"own single reaction removed", R"([{"reaction_key": "fire", "count": 1, "reacted_by_me": true}])", "fire", {}},
        {"own reaction among others", R"([{"reaction_key": "fire", "count": 3, "reacted_by_me": true}])", "fire", {{"fire", 2}}},
        {"joining others", R"([{"reaction_key": "fire", "count": 3}])", "fire", {{"fire", 4}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Pushing the full list gives m2 the starting reactions of this row, whatever the row
        // before left behind.
        push("message.reaction.updated", QJsonObject{{"message_id", "m2"}, {"conversation_id", "c1"},
                                                     {"reactions", QJsonDocument::fromJson(c.reactions).array()}});
        const QList<ReactionSummary> before = message("m2").reactions;
        client.holdReplies("message.reaction.toggle");
        client.replyError("message.reaction.toggle", "nope");
        Pending<void> toggle(provider->toggleReaction("m2", c.key));
        // Read before any events are pumped, so this is the list as the toggle itself changed it,
        // in display order.
        QList<std::pair<QString, qint64>> shown;
        for (const ReactionSummary &r : message("m2").reactions) shown.append({r.reactionKey, r.count});
        EXPECT_EQ(shown, c.optimistic);
        client.release("message.reaction.toggle");
        pumpEvents();
        EXPECT_EQ(message("m2").reactions, before);  // refused: put back
    }
    // The last row was put back to its single "fire" entry, which is the starting point for the
    // next toggle.
    EXPECT_EQ(message("m2").reactions.size(), 1);
    // A new key takes its value from the default set.
    client.holdReplies("message.reaction.toggle");
    Pending<void> toggle(provider->toggleReaction("m2", "heart"));
    EXPECT_EQ(message("m2").reactions.last().reactionValue, QString::fromUtf8("\u2764\uFE0F"));
    // The reply contains neither "fire" nor "heart", so a merge with the optimistic list would
    // leave more than the one entry expected below.
    client.replyWith("message.reaction.toggle", jsonObject(R"({"reactions": [{"reaction_key": "eyes", "count": 9}]})"));
    client.release("message.reaction.toggle");
    pumpEvents();
    ASSERT_EQ(message("m2").reactions.size(), 1);
    EXPECT_EQ(message("m2").reactions.first().reactionKey, "eyes");  // the service's list wins

    runTask(provider->toggleReaction("nowhere", "fire"));
    // Four requests from the table and one for "heart" make 5; the unknown message adds none.
    EXPECT_EQ(client.count("message.reaction.toggle"), 5);  // not loaded: nothing sent
}

TEST_F(MessagesActionsTest, PresetsAreCachedOncePerKey) {
    client.replyWith("message.reaction.presets", jsonObject(R"({"presets": [
        {"reaction_key": "heart", "reaction_value": "a"}, {"reaction_key": "ok", "reaction_value": "b"},
        {"reaction_key": "heart", "reaction_value": "c"}]})"));
    // "heart" comes twice in the reply. It keeps its first position but takes the later value "c",
    // so three entries become two.
    const auto presets = runTask(provider->loadReactionPresets("s2"));
    ASSERT_EQ(presets.size(), 2);
    EXPECT_EQ(presets.at(0).reactionKey, "heart");
    EXPECT_EQ(presets.at(0).reactionValue, "c");
    const int asked = client.count("message.reaction.presets");
    runTask(provider->loadReactionPresets("s2"));
    EXPECT_EQ(client.count("message.reaction.presets"), asked);  // cached
    // The notice names the space but carries no presets, so the cached list is dropped and not
    // replaced.
    push("message.reaction.presets.updated", jsonObject(R"({"space_id": "s2"})"));
    EXPECT_FALSE(provider->getReactionPresets("s2"));
}
