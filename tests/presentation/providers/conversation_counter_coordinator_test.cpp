// The counters of the conversation lists: clearing on open, new messages, reads, mention reads,
// reactions, and the 5 s protection of a local clear against late attention counts.
#include "conversations_fixture.h"

#include "domain/events/conversation_events.h"

#include <QJsonArray>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// c1 has unread messages and attention (2 replies and 1 reaction, cursor 40), c2 has unread
// messages alone, c3 is read to its end at 100, and d1 is a direct chat with 2 unread. Unread
// counts agree with the indexes: 50 - 43 = 7.
struct CounterTest : ::testing::Test, ConversationsFixture {
    void SetUp() override {
        serveLists({conversationJson("c1", "channel", {},
                                     {{"unread_count", 7}, {"mention_count", 2}, {"reply_count", 2}, {"reaction_count", 1},
                                      {"attention_cursor_msg_index", 40}, {"last_message_index", 50}, {"last_read_index", 43}}),
                    conversationJson("c2", "channel", {}, {{"unread_count", 7}, {"last_message_index", 50}, {"last_read_index", 43}}),
                    conversationJson("c3", "channel", {}, {{"last_message_index", 100}, {"last_read_index", 100}})},
                   {directChatJson("d1", "u2", {{"unread_count", 2}})});
        load();
        attentionSeen.clear();
        events.clear();
    }

    // The frame carries no message index, so callers pass it to the handler separately. The author
    // given here replaces an author_id in the extra fields. The parse result is dereferenced
    // directly, so the fields must form a frame the parser accepts.
    IncomingMessageFrame message(const QString &conversation, const QString &author, QJsonObject extra = {}) {
        extra.insert("author_id", author);
        return *IncomingMessageFrame::fromJson({{"conversation_id", conversation}, {"message", extra}});
    }
};

} // namespace

TEST_F(CounterTest, OpeningClearsEveryCounterAndReportsAttentionOnlyWhenThereWasSome) {
    const CounterClearResult withAttention = counters.clearAllCounters("c1");
    // 2 replies + 1 reaction; the 2 mentions are not part of attention. The result holds the
    // values from before the clear, which is why the cursor is still 40 here and 0 in the
    // conversation.
    EXPECT_EQ(withAttention.attentionCount, 3);
    EXPECT_EQ(withAttention.attentionCursorMsgIndex, 40);
    EXPECT_TRUE(withAttention.hasAttention);
    const Conversation &c1 = conversation("c1");
    EXPECT_EQ(c1.unreadCount, 0);
    EXPECT_EQ(c1.mentionCount, 0);
    EXPECT_EQ(c1.replyCount + c1.reactionCount + c1.attentionCursorMsgIndex, 0);
    EXPECT_EQ(c1.lastReadIndex, 43);  // kept so the list opens at the attention
    EXPECT_EQ(attentionSeen, QStringList{"c1"});
    pumpEvents();
    EXPECT_EQ(events.count("AttentionSeenEvent"), 1);

    const CounterClearResult plain = counters.clearAllCounters("c2");
    EXPECT_FALSE(plain.hasAttention);
    // Without attention the read mark jumps to the last message, unlike c1, whose mark stays at
    // 43.
    EXPECT_EQ(conversation("c2").lastReadIndex, 50);
    EXPECT_EQ(attentionSeen.size(), 1);

    counters.clearAllCounters("d1");
    EXPECT_EQ(directChat("d1").unreadCount, 0);
    EXPECT_EQ(counters.clearAllCounters("nope").attentionCount, 0);
}

TEST_F(CounterTest, LateAttentionCountsAreIgnoredForFiveSecondsAfterALocalClear) {
    struct Case {
        Millis after;
        qint64 expectedReplies;
    };
    // The window is open at its end: counts arriving 4.9 s after the clear are dropped, those at
    // exactly 5 s are taken.
    const Case cases[] = {{4900ms, 0}, {5000ms, 4}};
    for (const Case &c : cases) {
        // A fresh fixture for each case, since selecting the conversation starts the protection
        // and would carry over on a shared clock.
        ConversationsFixture f;
        f.serveLists({conversationJson("c1")});
        f.load();
        f.provider.selectConversation("c1");
        f.clock.advance(c.after);
        f.push("conversation.unread_counts.updated", {{"conversation_id", "c1"}, {"reply_count", 4}});
        EXPECT_EQ(f.conversation("c1").replyCount, c.expectedReplies) << c.after.count();
    }

    // A load 3 s after opening does not bring the attention back; its unread count stays.
    provider.selectConversation("c2");
    clock.advance(3s);
    serveLists({conversationJson("c2", "channel", {}, {{"reply_count", 4}, {"unread_count", 6}})});
    load("s1", true);
    EXPECT_EQ(conversation("c2").replyCount, 0);
    EXPECT_EQ(conversation("c2").unreadCount, 6);
}

TEST_F(CounterTest, AttentionCountFramesMoveTheCursorByTheirCounts) {
    struct Case {
        qint64 replies;
        qint64 reactions;
        qint64 cursor;
        qint64 expectedCursor;
    };
    // c3 starts with cursor 0; after the first case it is 55 only while counts are non-zero.
    const Case cases[] = {{0, 0, 55, 0}, {2, 0, 30, 30}, {2, 0, 0, 30}, {0, 1, 12, 12}};
    // The cases run on one conversation and build on each other. Zero counts force the cursor to 0
    // even though the frame says 55; then 30 is taken with 2 replies; a frame cursor of 0 with
    // replies left keeps that 30; 12 replaces it.
    for (const Case &c : cases) {
        push("conversation.unread_counts",
             {{"conversation_id", "c3"}, {"reply_count", c.replies}, {"reaction_count", c.reactions},
              {"attention_cursor_msg_index", c.cursor}});
        EXPECT_EQ(conversation("c3").attentionCursorMsgIndex, c.expectedCursor) << c.replies << "/" << c.cursor;
        EXPECT_EQ(conversation("c3").replyCount, c.replies);
    }
    // The open and active conversation ignores them; its unread count is never touched by them.
    provider.selectConversation("c3");
    messages.active = true;
    // Steps well past the 5 s protection started by the selection, so the ignored count below
    // comes from the conversation being open and active.
    clock.advance(10s);
    push("conversation.unread_counts", {{"conversation_id", "c3"}, {"reply_count", 9}});
    EXPECT_EQ(conversation("c3").replyCount, 0);
}

TEST_F(CounterTest, NewMessagesMoveUnreadAndMentionCounts) {
    struct Case {
        const char *what;
        const char *conversation;
        qint64 readIndex;
        qint64 msgIndex;
        QString author;
        QJsonObject mentions;
        bool selectedAndActive;
        qint64 unread;
        qint64 mentionsAdded;
    };
    // Expected unread is the message index minus the read mark, capped at 9999: 120 - 100 = 20,
    // while 20000 - 0 is cut. Own messages bring unread to 0 and add no mention of oneself. In an
    // open, active conversation unread stays 0, yet a mention is still counted.
    const std::vector<Case> cases = {
        {"twenty behind", "c3", 100, 120, "u2", {}, false, 20, 0},
        {"clamped", "c3", 0, 20000, "u2", {}, false, 9999, 0},
        {"own message", "c3", 100, 130, "me", {}, false, 0, 0},
        {"here while open", "c3", 100, 101, "u2", {{"mention_details", QJsonArray{QJsonObject{{"type", "here"}}}}}, true, 0, 1},
        {"own mention of self", "c3", 100, 101, "me", {{"mentions", QJsonArray{"me"}}}, false, 0, 0},
        {"user mention", "c3", 100, 102, "u2", {{"mention_details", QJsonArray{QJsonObject{{"type", "user"}, {"target_id", "me"}}}}}, false, 2, 1},
    };
    for (const Case &c : cases) {
        ConversationsFixture f;
        f.serveLists({conversationJson(c.conversation, "channel", {},
                                       {{"last_read_index", c.readIndex}, {"last_message_index", c.readIndex}})});
        f.load();
        if (c.selectedAndActive) {
            f.provider.selectConversation(c.conversation);
            f.messages.active = true;
        }
        QJsonObject message = c.mentions;
        message.insert("author_id", c.author);
        f.provider.realtimeHandler().handleNewMessage(
            *IncomingMessageFrame::fromJson({{"conversation_id", c.conversation}, {"msg_index", c.msgIndex}, {"message", message}}));
        const Conversation &after = f.conversation(c.conversation);
        EXPECT_EQ(after.unreadCount, c.unread) << c.what;
        EXPECT_EQ(after.mentionCount, c.mentionsAdded) << c.what;
        EXPECT_EQ(after.lastMessageIndex, c.msgIndex) << c.what;
    }

    // A direct chat counts one more, unless it is open and active.
    EXPECT_TRUE(counters.handleNewMessage(message("d1", "u2"), 5));
    // Direct chats count by one rather than by index: 2 + 1 = 3, although the message index is 5.
    EXPECT_EQ(directChat("d1").unreadCount, 3);
    // Selecting clears the 3; the next message then adds nothing because the chat is open and
    // active.
    provider.selectConversation("d1");
    messages.active = true;
    counters.handleNewMessage(message("d1", "u2"), 6);
    EXPECT_EQ(directChat("d1").unreadCount, 0);
    EXPECT_FALSE(counters.handleNewMessage(message("nope", "u2"), 1));
}

TEST_F(CounterTest, ReadsNeverGoBackAndAReadToTheEndClearsMentions) {
    QSignalSpy lists(&provider, &ConversationsProvider::listsChanged);
    counters.handleMessageRead("c2", 40);  // below the read mark
    EXPECT_EQ(conversation("c2").unreadCount, 7);
    EXPECT_EQ(lists.count(), 0);

    // Unread becomes 50 - 48 = 2. The mentions stay, because the read stops short of the last
    // message.
    counters.handleMessageRead("c1", 48);
    EXPECT_EQ(conversation("c1").unreadCount, 2);
    EXPECT_EQ(conversation("c1").mentionCount, 2);
    counters.handleMessageRead("c1", 50);
    EXPECT_EQ(conversation("c1").unreadCount, 0);
    EXPECT_EQ(conversation("c1").mentionCount, 0);

    // Through the event bus as the message list publishes it, and for a direct chat.
    bus.emit(MessageReadEvent("d1", 3));
    pumpEvents();
    EXPECT_EQ(directChat("d1").unreadCount, 0);

    // A read of a thread that is only known as a thread clears its unread mark.
    provider.updateThreadUnreadTracking("c1", "t1", 2);
    ASSERT_EQ(provider.getThreadUnreadCount("c1"), 1);
    // The read names the thread t1, which is in neither list; the count is kept under c1 and
    // looked up there.
    counters.handleMessageRead("t1", 9);
    EXPECT_EQ(provider.getThreadUnreadCount("c1"), 0);
}

TEST_F(CounterTest, ReactionsMoveTheCursorToTheEarliestAndMentionReadsCountDown) {
    // A cursor of 0 means none is set, so 30 is taken although it is larger; 12 then wins as the
    // earlier index.
    counters.handleReactionAttention("c3", 30);
    counters.handleReactionAttention("c3", 12);
    EXPECT_EQ(conversation("c3").reactionCount, 2);
    EXPECT_EQ(conversation("c3").attentionCursorMsgIndex, 12);
    // With one of two reactions left the cursor stays. It is cleared together with the last one,
    // and a further removal does not push the count below 0.
    counters.handleReactionRemoval("c3");
    EXPECT_EQ(conversation("c3").attentionCursorMsgIndex, 12);
    counters.handleReactionRemoval("c3");
    counters.handleReactionRemoval("c3");
    EXPECT_EQ(conversation("c3").reactionCount, 0);
    EXPECT_EQ(conversation("c3").attentionCursorMsgIndex, 0);

    QSignalSpy lists(&provider, &ConversationsProvider::listsChanged);
    counters.handleMentionRead("c3");  // no mentions: nothing
    EXPECT_EQ(lists.count(), 0);
    bus.emit(MentionReadEvent("m1", "c1"));
    pumpEvents();
    EXPECT_EQ(conversation("c1").mentionCount, 1);
}

TEST_F(CounterTest, AttentionSeenClearsOnlyAttentionAndTheSelectionFollowsTheCounters) {
    provider.selectConversation("c3");
    messages.active = true;
    counters.handleReactionAttention("c2", 7);  // not selected: counts
    EXPECT_EQ(conversation("c2").reactionCount, 1);
    counters.handleAttentionSeen("c2");
    EXPECT_EQ(conversation("c2").reactionCount, 0);
    EXPECT_EQ(conversation("c2").unreadCount, 7);
    EXPECT_EQ(attentionSeen, QStringList{"c2"});

    // A new message in the selected conversation reaches the selection's record too.
    messages.active = false;
    // With the message list inactive, being selected does not suppress the count: 104 - 100 = 4.
    counters.handleNewMessage(message("c3", "u2"), 104);
    EXPECT_EQ(provider.selectedConversation()->lastMessageIndex, 104);
    EXPECT_EQ(provider.selectedConversation()->unreadCount, 4);
}

namespace {

// One step of a burst: a message (author, index, whether it mentions the user) or a read mark by the
// user, or the conversation opened and active.
struct BurstStep {
    enum Kind { message, readMark, open } kind;
    const char *conversation;
    // The message index for a message, the position read up to for a read mark; opening uses
    // neither this nor the fields below.
    qint64 index = 0;
    const char *author = "u2";
    bool mentionsMe = false;
};

// Direct chats fill in unread alone and leave the rest 0, so their entries compare equal on that
// one number.
struct Counts {
    qint64 unread = 0, mentions = 0, lastRead = 0, lastMessage = 0;
    bool operator==(const Counts &) const = default;
};

// GoogleTest finds this through argument-dependent lookup, so it must stay in the namespace of
// Counts; a mismatch then prints as words rather than bytes.
std::ostream &operator<<(std::ostream &out, const Counts &c) {
    return out << "unread " << c.unread << " mentions " << c.mentions << " read " << c.lastRead << " last " << c.lastMessage;
}

// The counters of every listed conversation, as the lists hold them and as their models show them.
struct BurstFixture : ConversationsFixture {
    // Set up in the constructor rather than in SetUp, as the tests create these fixtures as plain
    // local objects, two per case in the burst test. c1 starts read to its end, c2 with 3 unread
    // (10 - 7) and d1 with 1.
    BurstFixture() {
        serveLists({conversationJson("c1", "channel", {}, {{"last_message_index", 10}, {"last_read_index", 10}}),
                    conversationJson("c2", "channel", {}, {{"unread_count", 3}, {"last_message_index", 10}, {"last_read_index", 7}})},
                   {directChatJson("d1", "u2", {{"unread_count", 1}})});
        load();
    }

    // Feeds a step to the provider without running the event loop. That choice is left to the
    // caller, which is what lets the same steps run one by one or as a burst.
    void apply(const BurstStep &s) {
        switch (s.kind) {
        case BurstStep::message: {
            QJsonObject message{{"author_id", s.author}};
            if (s.mentionsMe) message.insert("mention_details", QJsonArray{QJsonObject{{"type", "user"}, {"target_id", "me"}}});
            provider.realtimeHandler().handleNewMessage(
                *IncomingMessageFrame::fromJson({{"conversation_id", s.conversation}, {"msg_index", s.index}, {"message", message}}));
            break;
        }
        case BurstStep::readMark: provider.realtimeHandler().handleReadMark({s.conversation, "me", s.index}); break;
        case BurstStep::open:
            provider.selectConversation(s.conversation);
            messages.active = true;
            break;
        }
    }

    // Reads a number from the model the way a view does, by role name. -1 means there is no row
    // for the id, 0 that the model lacks the role, so a missing row cannot pass for a count of
    // zero.
    static qint64 modelValue(QAbstractItemModel *model, const QString &id, const QByteArray &roleName) {
        const int idRole = model->roleNames().key("conversationId");
        const int role = model->roleNames().key(roleName, -1);
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->index(row, 0).data(idRole).toString() == id) return role < 0 ? 0 : model->index(row, 0).data(role).toLongLong();
        return -1;
    }

    QMap<QString, Counts> listed() const {
        QMap<QString, Counts> out;
        for (const Conversation &c : provider.conversations())
            out.insert(c.id, {c.unreadCount, c.mentionCount, c.lastReadIndex, c.lastMessageIndex});
        for (const DirectChat &c : provider.directChats()) out.insert(c.id, {c.unreadCount, 0, 0, 0});
        return out;
    }

    // Unread and mentions come from the models; the two indexes are copied from the list records,
    // so comparing with listed() tests the models for the first two alone.
    QMap<QString, Counts> shown() {
        QMap<QString, Counts> out;
        for (const Conversation &c : provider.conversations())
            out.insert(c.id, {modelValue(provider.conversationsModel(), c.id, "unreadCount"),
                              modelValue(provider.conversationsModel(), c.id, "mentionCount"), c.lastReadIndex, c.lastMessageIndex});
        for (const DirectChat &c : provider.directChats())
            out.insert(c.id, {modelValue(provider.directChatsModel(), c.id, "unreadCount"), 0, 0, 0});
        return out;
    }
};

} // namespace

// A burst read in one turn updates each conversation's row once, and leaves every counter as the same
// frames taken one at a time (each told at once) would.
TEST(CounterBurstTest, AGatheredBurstCountsAsOneByOne) {
    using S = BurstStep;
    struct Case {
        const char *what;
        std::vector<BurstStep> steps;
    };
    const std::vector<Case> cases = {
        {"plain messages", {{S::message, "c1", 11}, {S::message, "c1", 12}, {S::message, "c1", 13}}},
        {"own messages in between",
         {{S::message, "c1", 11}, {S::message, "c1", 12, "me"}, {S::message, "c1", 13}, {S::message, "c1", 14}}},
        {"mentions", {{S::message, "c2", 11, "u2", true}, {S::message, "c2", 12}, {S::message, "c2", 13, "u3", true}}},
        {"own mention of self", {{S::message, "c2", 11, "me", true}, {S::message, "c2", 12, "u2", true}}},
        {"a read mark in between",
         {{S::message, "c2", 11, "u2", true}, {S::message, "c2", 12}, {S::readMark, "c2", 12}, {S::message, "c2", 13},
          {S::message, "c2", 14, "u2", true}}},
        {"a read mark behind the burst", {{S::message, "c1", 11}, {S::message, "c1", 12}, {S::readMark, "c1", 11}, {S::message, "c1", 13}}},
        {"opened midway", {{S::message, "c1", 11}, {S::message, "c1", 12}, {S::open, "c1"}, {S::message, "c1", 13}}},
        {"several conversations and a direct chat",
         {{S::message, "c1", 11}, {S::message, "d1", 0}, {S::message, "c2", 11}, {S::message, "d1", 0}, {S::message, "c1", 12},
          {S::message, "d1", 0, "me"}}},
        {"a conversation the lists do not know", {{S::message, "c9", 5}, {S::message, "c1", 11}, {S::message, "c9", 6}}},
    };
    for (const Case &c : cases) {
        BurstFixture oneByOne;
        // Running the loop and moving the clock by a frame after each step lets its row update out
        // before the next step arrives.
        for (const BurstStep &s : c.steps) {
            oneByOne.apply(s);
            pumpEvents();
            oneByOne.clock.advance(kListFrame);
            pumpEvents();
        }

        BurstFixture gathered;
        // Lets updates left from the load go out before the spies start counting.
        pumpEvents();
        QSignalSpy lists(&gathered.provider, &ConversationsProvider::listsChanged);
        QSignalSpy rows(gathered.provider.conversationsModel(), &QAbstractItemModel::dataChanged);
        // All steps are applied before the event loop runs again, which makes them one burst.
        for (const BurstStep &s : c.steps) gathered.apply(s);
        pumpEvents();
        gathered.clock.advance(kListFrame);  // a read mark told in between: the rest follows a frame later
        pumpEvents();

        // Agreement between the two runs is not enough, since both could show stale rows; the next
        // checks also hold each run's models against its lists.
        EXPECT_EQ(gathered.listed(), oneByOne.listed()) << c.what;
        EXPECT_EQ(gathered.shown(), oneByOne.shown()) << c.what;
        EXPECT_EQ(gathered.shown(), gathered.listed()) << c.what;
        EXPECT_EQ(oneByOne.shown(), oneByOne.listed()) << c.what;
        EXPECT_GE(lists.count(), 1) << c.what;
        // Without a read mark, a selection or a reload in between, one list update and one row update
        // for each channel the burst touched.
        const bool plain = std::all_of(c.steps.cbegin(), c.steps.cend(), [](const BurstStep &s) {
            // c9 is ruled out because it has no row: it would be counted in the touched set below
            // and no row change could match it.
            return s.kind == BurstStep::message && QString(s.conversation) != "c9";
        });
        if (plain) {
            QSet<QString> touched;
            // d1 is left out since the row spy watches the channels' model. For the mixed case the
            // set is c1 and c2, so one list signal and two row signals are expected.
            for (const BurstStep &s : c.steps)
                if (QString(s.conversation).startsWith('c')) touched.insert(s.conversation);
            EXPECT_EQ(lists.count(), 1) << c.what;
            EXPECT_EQ(rows.count(), touched.size()) << c.what;
        }
    }
}

// A burst's rows reach the lists within a frame even while the event loop stays busy with frames.
TEST(CounterBurstTest, TheRowsFollowAtTheNextFrame) {
    BurstFixture f;
    pumpEvents();
    BurstStep first{BurstStep::message, "c1", 11};
    f.apply(first);
    pumpEvents();
    // The first row comes out without moving the clock: 11 - 10 = 1.
    EXPECT_EQ(BurstFixture::modelValue(f.provider.conversationsModel(), "c1", "unreadCount"), 1);
    // Within the frame after a flush the next row waits for the clock.
    BurstStep second{BurstStep::message, "c1", 12};
    f.apply(second);
    pumpEvents();
    // The list record is current at once at 2; the model still shows 1 until the frame has passed.
    EXPECT_EQ(f.conversation("c1").unreadCount, 2);
    EXPECT_EQ(BurstFixture::modelValue(f.provider.conversationsModel(), "c1", "unreadCount"), 1);
    f.clock.advance(kListFrame);
    pumpEvents();
    EXPECT_EQ(BurstFixture::modelValue(f.provider.conversationsModel(), "c1", "unreadCount"), 2);
}
