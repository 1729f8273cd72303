// The service's events and what each does to the conversation lists: the conversation and thread
// frames through the frame router, and the message events as the message decoder hands them over.
#include "conversations_fixture.h"

#include "domain/events/conversation_events.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// Two channels with a pinned thread, a voice channel and a direct chat, loaded.
struct RealtimeLists : ConversationsFixture {
    // The replies have to be in place before load(), which asks for them, and the clearing has to
    // come after it. What the tests then count is caused by their own frames alone.
    RealtimeLists() {
        serveLists({conversationJson("c1", "channel", {}, {{"last_message_index", 10}, {"last_read_index", 10}}),
                    conversationJson("c2"), conversationJson("v1", "voice")},
                   {directChatJson("d1", "u2", {{"companion", QJsonObject{{"id", "u2"}, {"nickname", "bob"},
                                                                          {"display_name", "Bobby"}, {"avatar_url", "a.png"}}}})});
        // Gives c1 one pinned thread, t1. The pin, title and unread tests below all start from
        // this single entry.
        client.replyWith("thread.list", {{"threads", QJsonArray{QJsonObject{{"thread_id", "t1"}, {"parent_conversation_id", "c1"},
                                                                           {"is_pinned", true}, {"title", "Plan"}}}}});
        load();
        // A thread.list sent after the setup gets a reply that names no threads.
        client.replyWith("thread.list", {});
        // Drops the requests and events of the setup load, so reloads() and events.count() start
        // from zero in each test.
        client.clearRequests();
        events.clear();
    }
    ConversationRealtimeHandler &handler() { return provider.realtimeHandler(); }
    // Decodes the payload and skips the frame router. The result is dereferenced unchecked, so a
    // payload has to be one that fromJson accepts.
    IncomingMessageFrame newMessage(const QJsonObject &payload) { return *IncomingMessageFrame::fromJson(payload); }
    // Counts the conversation.list requests since the last clearRequests(). Call pumpEvents()
    // first, or a reload still waiting in the event loop is not counted yet.
    int reloads() { return client.count("conversation.list"); }
};

// The lists live in a plain struct beside the gtest base, so the table test below can build a
// fresh set for each row without a test object.
struct RealtimeTest : ::testing::Test, RealtimeLists {};

} // namespace

// One row per frame type: the frame, and what the lists show after it.
TEST_F(RealtimeTest, EachFrameTypeHasItsEffect) {
    struct Case {
        const char *type;
        QJsonObject payload;
        // Gets the row's own lists as its argument. The lambdas capture nothing, so a row can't
        // look at the fixture's lists by mistake.
        std::function<void(RealtimeLists &)> check;
    };
    const std::vector<Case> cases = {
        {"conversation.created", conversationJson("c9", "channel", "new"),
         [](RealtimeLists &t) { EXPECT_TRUE(t.conversationIds().contains("c9")); }},
        {"conversation.created", conversationJson("v9", "voice", "talk"),
         [](RealtimeLists &t) {
             // The loaded v1 and the new v9 make two. The list is read straight after the push,
             // the event only after pumpEvents() has let queued deliveries run.
             EXPECT_EQ(t.provider.voiceChannels().size(), 2);
             pumpEvents();
             EXPECT_EQ(t.events.count("VoiceChannelsLoadedEvent"), 1);
         }},
        {"conversation.created", conversationJson("c8", "channel", "elsewhere", {{"space_id", "s2"}}),
         [](RealtimeLists &t) { EXPECT_FALSE(t.conversationIds().contains("c8")); }},
        {"conversation.updated", {{"conversation_id", "c2"}, {"name", "renamed"}},
         [](RealtimeLists &t) {
             EXPECT_EQ(t.conversation("c2").name, "renamed");
             pumpEvents();
             EXPECT_EQ(t.events.count("ConversationUpdatedEvent"), 1);
         }},
        {"conversation.updated", {{"conversation_id", "d1"}, {"name", "Robert"}},
         [](RealtimeLists &t) {
             // For a direct chat the new name lands on the companion, turning "Bobby" into
             // "Robert". The frame carries no avatar, so the loaded one has to survive the update.
             const DirectChat &chat = t.directChat("d1");
             EXPECT_EQ(chat.companion.displayName(), "Robert");  // even though the peer had a display name
             EXPECT_EQ(chat.companion.avatarUrl, "a.png");
         }},
        {"conversation.deleted", {{"conversation_id", "c2"}, {"space_id", "s1"}},
         [](RealtimeLists &t) {
             EXPECT_FALSE(t.conversationIds().contains("c2"));
             pumpEvents();
             EXPECT_EQ(t.events.count("ConversationDeletedEvent"), 1);
         }},
        {"conversation.unread_counts", {{"conversation_id", "c2"}, {"reply_count", 2}, {"attention_cursor_msg_index", 8}},
         [](RealtimeLists &t) { EXPECT_EQ(t.conversation("c2").attentionCursorMsgIndex, 8); }},
        {"conversation.unread_counts.updated", {{"conversation_id", "c2"}, {"reaction_count", 3}},
         [](RealtimeLists &t) { EXPECT_EQ(t.conversation("c2").reactionCount, 3); }},
        {"thread.pinned", {{"thread_id", "t2"}, {"conversation_id", "c1"}, {"title", "Other"}},
         [](RealtimeLists &t) {
             const QList<ThreadInfo> pinned = t.provider.getPinnedThreads("c1");
             // The loaded t1 and the pushed t2 make two. This is an ASSERT because first() on an
             // empty list is undefined.
             ASSERT_EQ(pinned.size(), 2);
             EXPECT_EQ(pinned.first().threadId, "t2");  // a new pin goes first
         }},
        {"thread.unpinned", {{"thread_id", "t1"}, {"conversation_id", "c1"}},
         [](RealtimeLists &t) {
             EXPECT_FALSE(t.provider.isPinnedThread("t1"));
             EXPECT_FALSE(t.provider.allPinnedThreads().contains("c1"));  // the last pin takes the key
         }},
        {"thread.title_updated", {{"thread_id", "t1"}, {"title", "Renamed plan"}},
         [](RealtimeLists &t) { EXPECT_EQ(t.provider.getPinnedThreads("c1").first().title, "Renamed plan"); }},
    };
    for (const Case &c : cases) {
        // New lists for each row, so no row sees what an earlier one did. With shared lists, the
        // row that deletes c2 would leave the unread count rows without their conversation.
        RealtimeLists t;
        t.push(c.type, c.payload);
        // Names the frame type in failures of the check. Rows of the same type share the label, so
        // the failing line has to tell them apart.
        SCOPED_TRACE(c.type);
        c.check(t);
    }
}

TEST_F(RealtimeTest, MessageEventsMoveCountersOrReloadForUnknownConversations) {
    // c1 was loaded with both its last and its read index at 10, so a message at index 12 leaves
    // 12 - 10 = 2 unread.
    handler().handleNewMessage(newMessage({{"conversation_id", "c1"}, {"msg_index", 12}, {"message", QJsonObject{{"author_id", "u2"}}}}));
    EXPECT_EQ(conversation("c1").unreadCount, 2);
    pumpEvents();
    // A conversation already in the lists is updated in place, with no request to the service.
    EXPECT_EQ(reloads(), 0);

    // A direct chat keeps the message as its last one; one without an index counts one more.
    handler().handleNewMessage(newMessage({{"conversation_id", "d1"}, {"msg_index", 3}, {"author_id", "u2"}, {"text", "hi"}}));
    EXPECT_EQ(directChat("d1").lastMessage->value("text").toString(), "hi");
    handler().handleNewMessage(newMessage({{"conversation_id", "d1"}, {"author_id", "u2"}}));
    EXPECT_EQ(directChat("d1").unreadCount, 2);
    handler().handleNewMessage(newMessage({{"conversation_id", "d1"}, {"author_id", "me"}}));
    // The user's own message empties the count, here from 2 to 0, instead of adding to it.
    EXPECT_EQ(directChat("d1").unreadCount, 0);

    struct Unknown {
        const char *what;
        QJsonObject payload;
        int reloads;
    };
    // t-known is registered but not pinned, so its row tests the known threads alone, while the t1
    // row relies on the pin.
    provider.registerKnownThreadConversation("t-known");
    const std::vector<Unknown> unknown = {
        {"a pinned thread", {{"conversation_id", "t1"}, {"msg_index", 1}}, 0},
        {"a known thread", {{"conversation_id", "t-known"}, {"msg_index", 1}}, 0},
        {"another space", {{"conversation_id", "x"}, {"msg_index", 1}, {"space_id", "s2"}}, 0},
        {"this space", {{"conversation_id", "x"}, {"msg_index", 1}, {"space_id", "s1"}}, 1},
        {"no space named", {{"conversation_id", "y"}, {"msg_index", 1}}, 1},
    };
    for (const Unknown &u : unknown) {
        // The provider is shared by the rows, so the requests are cleared for each one and the
        // expected number is that row's own, not a running total.
        client.clearRequests();
        handler().handleNewMessage(newMessage(u.payload));
        pumpEvents();
        // A message that names no space is treated like one from the current space: it reloads.
        EXPECT_EQ(reloads(), u.reloads) << u.what;
    }

    // While a pending chat is selected, only its peer's or the user's own messages reload.
    runTask(provider.openDirectChatFromMember({}, "u7", "Ann", "s1"));
    // Drops whatever opening the pending chat requested, so only the messages below count.
    client.clearRequests();
    // This message and the next differ only in their author. u3 is neither the pending peer nor
    // the user and gives 0 reloads, u7 is the peer and gives 1.
    handler().handleNewMessage(newMessage({{"conversation_id", "z"}, {"msg_index", 1}, {"message", QJsonObject{{"author_id", "u3"}}}}));
    pumpEvents();
    EXPECT_EQ(reloads(), 0);
    handler().handleNewMessage(newMessage({{"conversation_id", "z"}, {"msg_index", 1}, {"message", QJsonObject{{"author_id", "u7"}}}}));
    pumpEvents();
    EXPECT_EQ(reloads(), 1);
}

TEST_F(RealtimeTest, ReadsCountOnlyForTheUserAndReactionsOnlyFromOthersOnTheirMessages) {
    // Index 15 against the loaded read index 10 gives 5 unread. The read mark of u2 at 15 leaves
    // that alone, and the user's own at 15 brings it to 0.
    handler().handleNewMessage(newMessage({{"conversation_id", "c1"}, {"msg_index", 15}, {"message", QJsonObject{{"author_id", "u2"}}}}));
    handler().handleReadMark({"c1", "u2", 15});
    EXPECT_EQ(conversation("c1").unreadCount, 5);
    handler().handleReadMark({"c1", "me", 15});
    EXPECT_EQ(conversation("c1").unreadCount, 0);

    struct Case {
        const char *what;
        ReactionAttentionFrame frame;
        qint64 reactions;
    };
    // The rows run in order on the same c2 and the count carries over: 0, 0, then 1 for the
    // reaction on the user's message, and 0 again when it is taken back. Reordering them changes
    // the expected numbers.
    const Case cases[] = {
        {"own reaction on own message", {"c2", true, "me", "me", 5}, 0},
        {"someone on someone else's", {"c2", true, "u2", "u3", 5}, 0},
        {"someone on mine", {"c2", true, "u2", "me", 5}, 1},
        {"taken back", {"c2", false, "u2", "me", 5}, 0},
    };
    for (const Case &c : cases) {
        handler().handleReactionUpdated(c.frame);
        EXPECT_EQ(conversation("c2").reactionCount, c.reactions) << c.what;
    }

    // On the open and active conversation the message list hears them instead.
    provider.selectConversation("c2");
    messages.active = true;
    handler().handleReactionUpdated({"c2", true, "u2", "me", 9});
    handler().handleReactionUpdated({"c2", false, "u2", "me", 9});
    // The added reaction is passed on by its index, 9, while the removal is only counted. c2's own
    // counter stays at 0 throughout, since counting here as well would show the same reaction
    // twice.
    EXPECT_EQ(messages.reactionAttention, QList<qint64>{9});
    EXPECT_EQ(messages.reactionRemovals, 1);
    EXPECT_EQ(conversation("c2").reactionCount, 0);
}

TEST_F(RealtimeTest, DeletingTheSelectionSelectsTheFirstLeftAndTellsTheMessageList) {
    provider.selectConversation("c2");
    // Selecting c2 was itself reported to the message list. Clearing that leaves only the
    // selections made by the deletions.
    messages.selections.clear();
    push("conversation.deleted", {{"conversation_id", "c2"}});
    EXPECT_EQ(provider.selectedConversationId(), "c1");
    EXPECT_EQ(messages.lastSelectedId(), "c1");
    pumpEvents();
    ASSERT_EQ(events.count("ConversationDeletedEvent"), 1);
    EXPECT_TRUE(events.texts().last().contains("spaceId: s1"));  // the current space when the frame names none

    push("conversation.deleted", {{"conversation_id", "c1"}});
    // With no channel left the selection moves on to the direct chats. The voice channel v1 is
    // still held but is never picked, so deleting d1 as well leaves nothing selected.
    EXPECT_EQ(provider.selectedConversationId(), "d1");
    push("conversation.deleted", {{"conversation_id", "d1"}});
    EXPECT_FALSE(provider.hasSelectedConversation());
    ASSERT_FALSE(messages.selections.isEmpty());
    // Losing the last selection is also reported, as an entry without a conversation.
    EXPECT_FALSE(messages.selections.last().conversation.has_value());
}

TEST_F(RealtimeTest, ACreatedDirectChatReloadsAtOnceAndOnceMoreIfStillMissing) {
    push("conversation.created", {{"space_id", "s1"}, {"is_direct", true}, {"conversation_id", "d5"}});
    pumpEvents();
    // The served direct list has no d5, so the chat is still missing after this first reload,
    // which is what brings on the second.
    EXPECT_EQ(client.count("conversation.direct_list"), 1);
    // Moves the test clock, so the delayed reload falls due without real waiting. The requests are
    // not cleared in between, so the count goes from 1 to 2.
    clock.advance(2s);
    pumpEvents();
    EXPECT_EQ(client.count("conversation.direct_list"), 2);

    // The user switched spaces before the second reload: it is skipped.
    client.clearRequests();
    push("conversation.created", {{"space_id", "s1"}, {"is_direct", true}, {"conversation_id", "d6"}});
    pumpEvents();
    serveLists({conversationJson("x1")});
    load("s2");
    // The load of s2 made requests of its own. Without this they would be mistaken for the delayed
    // reload.
    client.clearRequests();
    clock.advance(2s);
    pumpEvents();
    EXPECT_EQ(client.count("conversation.list"), 0);
    EXPECT_EQ(conversationIds(), QStringList{"x1"});
}

TEST_F(RealtimeTest, CreatedThreadsAndKnownVoiceChannelsChangeNothing) {
    // The spy is attached after the setup load, so it hears only the two frames below. v1 is
    // already held, so unlike v9 in the table it brings neither a signal nor an event.
    QSignalSpy lists(&provider, &ConversationsProvider::listsChanged);
    push("conversation.created", conversationJson("t5", "thread"));
    push("conversation.created", conversationJson("v1", "voice"));
    pumpEvents();
    EXPECT_EQ(lists.count(), 0);
    EXPECT_EQ(events.count("VoiceChannelsLoadedEvent"), 0);
}

TEST_F(RealtimeTest, FramesWithoutTheirKeysAreIgnoredAndWrongKindsAreDropped) {
    QSignalSpy lists(&provider, &ConversationsProvider::listsChanged);
    // This local hides the fixture's threads, through which the last test opens a thread.
    QSignalSpy threads(&provider, &ConversationsProvider::threadsChanged);
    // Sent with a type alone, so there is no payload to read at all. The frames sent through
    // push() have one that lacks a key.
    client.pushEvent({{"type", "conversation.updated"}});
    push("conversation.updated", {{"conversation_id", "c1"}});
    push("conversation.deleted", {{"space_id", "s1"}});
    push("conversation.unread_counts", {{"reply_count", 1}});
    client.pushEvent({{"type", "thread.unpinned"}});
    push("thread.title_updated", {{"thread_id", "t1"}});
    push("conversation.updated", {{"conversation_id", "c1"}, {"name", 5}});  // a wrong kind: dropped, logged
    push("thread.title_updated", {{"thread_id", "not-pinned"}, {"title", "x"}});
    // Checked once after all the frames, so a failure says that one of them changed something, but
    // not which.
    EXPECT_EQ(lists.count(), 0);
    EXPECT_EQ(threads.count(), 0);

    // A frame after a dropped one is handled as usual.
    push("conversation.updated", {{"conversation_id", "c1"}, {"name", "fine"}});
    EXPECT_EQ(conversation("c1").name, "fine");
}

TEST_F(RealtimeTest, ThreadActivityKeepsTheSidebarMarksAndTheOpenThreadCountsAsRead) {
    provider.selectConversation("c1");
    messages.unreadThreadUpdates.clear();
    // The two numbers are the thread's unread count, then its reply count. The pin shows 3 unread,
    // while getThreadUnreadCount() gives 1 because it counts threads, not messages.
    handler().handleThreadActivity({"c1", "t1", 3, 5, QString("u2")});
    EXPECT_EQ(provider.getPinnedThreads("c1").first().unreadCount, 3);
    EXPECT_EQ(provider.getThreadUnreadCount("c1"), 1);
    ASSERT_EQ(messages.unreadThreadUpdates.size(), 1);
    EXPECT_EQ(messages.unreadThreadUpdates.last(), QSet<QString>{"t1"});

    threads.openThread("t1", "c1", {});
    // The thread is open now, so the 4 unread are stored as 0, while the reply count still moves
    // to 6.
    handler().handleThreadActivity({"c1", "t1", 4, 6, QString("u2")});
    EXPECT_EQ(provider.getPinnedThreads("c1").first().unreadCount, 0);
    EXPECT_EQ(provider.getPinnedThreads("c1").first().replyCount, 6);
    EXPECT_EQ(provider.getThreadUnreadCount("c1"), 0);
    // When its last unread thread is read the conversation's key goes too, so no empty set stays
    // behind. The message list still gets an empty set, which tells it that no marks are left.
    EXPECT_FALSE(provider.unreadThreads().contains("c1"));
    EXPECT_EQ(messages.unreadThreadUpdates.last(), QSet<QString>{});
}
