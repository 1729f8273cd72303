// The open thread with its own message list, the conversation information panel's state, and the
// rule that one right-hand panel is open at a time.
#include "conversations_fixture.h"

#include "domain/events/right_panel_events.h"
#include "domain/use_cases/conversations/get_conversation_members_use_case.h"
#include "presentation/providers/conversation_info_provider.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// The info panel is built on the fixture's bus, through which opening one right-hand panel closes
// another.
struct ThreadTest : ::testing::Test, ConversationsFixture {
    GetConversationMembersUseCase getMembers{repo};
    ConversationInfoProvider info{bus, &getMembers};
    QList<std::optional<QString>> activeThreads;

    // Records each change of the active thread in order, with an empty optional for a closed one.
    void SetUp() override {
        threads.setOnActiveThreadChanged([this](const std::optional<QString> &id) { activeThreads.append(id); });
    }
    Message root(const QString &id) {
        Message m;
        m.id = id;
        m.conversationId = "c1";
        m.authorId = "u2";
        m.text = "text";
        return m;
    }
    // Private unless the flag is passed. Tests that are not about members pass true, since a
    // public conversation sends no member request.
    Conversation privateChannel(const QString &id, bool isPublic = false) {
        Conversation c;
        c.id = id;
        c.spaceId = "s1";
        c.isPublic = isPublic;
        return c;
    }
};

} // namespace

TEST_F(ThreadTest, EachOpenedThreadGetsItsOwnListAndTheOldOneIsDisposed) {
    // The last argument is the reply count. Opening with it marks the thread read up to the last
    // reply, whose index is the count minus one.
    threads.openThread("t1", "c1", root("m1"), 1);
    ASSERT_EQ(threadLists.made.size(), 1);
    const RecordingMessageList *first = threadLists.made.at(0);
    EXPECT_EQ(first->currentConversation, "t1");
    EXPECT_EQ(first->activations, 1);
    EXPECT_EQ(first->reads, (QList<std::pair<QString, qint64>>{{"t1", 0}}));  // one reply: read up to index 0
    EXPECT_EQ(attentionSeen, QStringList{"t1"});
    EXPECT_EQ(activeThreads, (QList<std::optional<QString>>{QString("t1")}));
    pumpEvents();
    EXPECT_EQ(events.count("ThreadOpenedEvent"), 1);
    EXPECT_TRUE(provider.isKnownThreadConversation("t1"));  // the list holder hears the opening

    // The same thread again: nothing at all.
    threads.openThread("t1", "c1", root("m1"), 1);
    EXPECT_EQ(threadLists.made.size(), 1);
    EXPECT_EQ(attentionSeen.size(), 1);

    threads.openThread("t2", "c1", root("m2"));
    ASSERT_EQ(threadLists.made.size(), 2);
    EXPECT_EQ(threadLists.disposed, QList<int>{0});  // the previous list is gone before the next one starts
    EXPECT_TRUE(threadLists.made.at(1)->reads.isEmpty());  // no summary: nothing marked read
    // The thread has a message list of its own, so opening one must not take over the list of the
    // main conversation.
    EXPECT_NE(threads.threadMessages(), static_cast<ConversationMessageList *>(&messages));
    EXPECT_EQ(activeThreads.last(), "t2");

    threads.closeThread();
    EXPECT_EQ(threadLists.disposed, (QList<int>{0, 1}));
    EXPECT_FALSE(threads.isOpen());
    EXPECT_EQ(activeThreads.last(), std::nullopt);
    // Closing again reports nothing: the three entries are t1, t2 and the one close.
    threads.closeThread();
    EXPECT_EQ(activeThreads.size(), 3);
}

TEST_F(ThreadTest, TheThreadRecordForTheMessagePanelCarriesTheSpaceNotTheParent) {
    // With no thread open there is nothing to describe, so the result is empty. The dereference
    // below relies on the opening that precedes it.
    EXPECT_FALSE(threads.threadConversation("s1", "T", clock.now()).has_value());
    threads.openThread("t1", "c1", root("m1"));
    const Conversation thread = *threads.threadConversation("s1", "Plan", clock.now());
    EXPECT_EQ(thread.spaceId, "s1");
    EXPECT_EQ(thread.parentId, "c1");
    EXPECT_EQ(thread.type, ConversationType::thread);
    EXPECT_EQ(thread.unreadCount, 0);
}

TEST_F(ThreadTest, OneRightHandPanelAtATime) {
    threads.openThread("t1", "c1", root("m1"));
    pumpEvents();
    // The panels learn of each other through queued bus events, so each opening needs a pump
    // before the other panel's state is checked.
    info.open(privateChannel("c9", true));
    pumpEvents();
    EXPECT_FALSE(threads.isOpen());  // the info panel closed the thread
    EXPECT_TRUE(info.isOpen());      // and not itself

    threads.openThread("t2", "c1", root("m2"));
    pumpEvents();
    EXPECT_FALSE(info.isOpen());

    info.open(privateChannel("c9", true));
    // Another kind of right-hand panel closes the info panel as well, not only a thread.
    bus.emit(RightPanelOpenedEvent(RightPanelType::memberProfile));
    pumpEvents();
    EXPECT_FALSE(info.isOpen());

    QSignalSpy changed(&info, &ConversationInfoProvider::conversationChanged);
    info.close();  // closing a closed panel still tells
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(ThreadTest, ThePanelWidthStaysBetween300And800AndOutlivesTheThread) {
    // The amount is subtracted, so a positive one narrows the panel. The two large ones hit the
    // limits of 300 and 800, and then 800 - 100 gives 700, which opening and closing a thread
    // leaves alone.
    threads.updateThreadPanelWidth(10000);
    EXPECT_EQ(threads.threadPanelWidth(), 300);
    threads.updateThreadPanelWidth(-10000);
    EXPECT_EQ(threads.threadPanelWidth(), 800);
    threads.updateThreadPanelWidth(100);
    threads.openThread("t1", "c1", root("m1"));
    threads.closeThread();
    EXPECT_EQ(threads.threadPanelWidth(), 700);
}

// Members are requested only for private conversations. An answer is applied only if the panel
// still shows the conversation it was requested for, whatever order the answers come in.
TEST_F(ThreadTest, MembersLoadForPrivateConversationsAndALeftConversationsAnswerChangesNothing) {
    client.replyWith("conversation.members", {{"members", QJsonArray{QJsonObject{{"user_id", "u1"}, {"username", "ann"}}}}});
    info.open(privateChannel("p1"));
    pumpEvents();
    ASSERT_EQ(info.members().size(), 1);
    EXPECT_FALSE(info.membersLoading());

    // A public conversation never asks and clears at once.
    client.clearRequests();
    info.open(privateChannel("pub", true));
    EXPECT_EQ(client.count("conversation.members"), 0);
    EXPECT_TRUE(info.members().isEmpty());

    // The answer for a conversation the panel has left arrives after the one it shows now.
    client.holdReplies("conversation.members");
    info.open(privateChannel("p2"));
    pumpEvents();
    client.replyWith("conversation.members", {{"members", QJsonArray{QJsonObject{{"user_id", "u3"}}}}});
    client.holdReplies("conversation.members");
    info.open(privateChannel("p3"));
    pumpEvents();
    // Answers p3 while p2's older request stays held, which turns the order of the two answers
    // round.
    client.releaseNewest("conversation.members");
    pumpEvents();
    ASSERT_EQ(info.members().size(), 1);
    EXPECT_EQ(info.members().first().userId, "u3");
    // A different user id makes a wrongly applied answer visible: the first member would become
    // "stale" instead of u3.
    client.replyWith("conversation.members", {{"members", QJsonArray{QJsonObject{{"user_id", "stale"}}}}});
    client.release("conversation.members");
    pumpEvents();
    EXPECT_EQ(info.members().first().userId, "u3");

    // And one that arrives after the panel closed changes nothing either.
    client.holdReplies("conversation.members");
    info.open(privateChannel("p4"));
    // Closed before the answer is released, so the panel has no conversation left that the answer
    // could belong to.
    info.close();
    client.release("conversation.members");
    pumpEvents();
    EXPECT_TRUE(info.members().isEmpty());

    client.replyError("conversation.members", "boom");
    info.open(privateChannel("p5"));
    pumpEvents();
    // The panel shows its own general text and not the service's "boom".
    EXPECT_EQ(info.membersError(), "Не удалось загрузить участников");
}
