#include "messages_fixture.h"

#include "core/exceptions/api_exception.h"

using namespace vintorra;
using namespace vintorra::testing;
using namespace std::chrono_literals;

namespace {

class MessagesHistoryTest : public MessagesFixture {};

QList<qint64> indexesOf(const QList<Message> &messages) {
    QList<qint64> out;
    for (const Message &m : messages) out.append(m.msgIndex);
    return out;
}

// Newest first without a gap: every index one below the one before it.
bool contiguous(const QList<Message> &messages) {
    for (qsizetype i = 1; i < messages.size(); ++i)
        if (messages.at(i).msgIndex != messages.at(i - 1).msgIndex - 1) return false;
    return true;
}

} // namespace

TEST_F(MessagesHistoryTest, PagesBackUntilAShortPage) {
    history.fill("c1", 1, 120);
    open();
    ASSERT_EQ(provider->messages().size(), 50);
    EXPECT_EQ(ids().first(), "m120");
    EXPECT_TRUE(provider->hasMore());
    EXPECT_FALSE(provider->isLoading());

    provider->loadOlder();
    pumpEvents();
    EXPECT_EQ(provider->messages().size(), 100);
    EXPECT_TRUE(provider->hasMore());
    provider->loadOlder();
    pumpEvents();
    EXPECT_EQ(provider->messages().size(), 120);
    EXPECT_FALSE(provider->hasMore());  // 20 < 50
    EXPECT_TRUE(contiguous(provider->messages()));

    const int asked = history.listRequests;
    runTask(provider->loadMessages("c1", 1));
    EXPECT_EQ(history.listRequests, asked);  // no older pages: nothing is asked
}

TEST_F(MessagesHistoryTest, PageSizesDecideWhetherMoreRemain) {
    struct Case {
        const char *name;
        qint64 count;
        bool firstHasMore;
    };
    for (const Case &c : {Case{"exactly a page", 50, true}, Case{"one short", 49, false}, Case{"empty", 0, false}}) {
        SCOPED_TRACE(c.name);
        history = {};
        if (c.count > 0) history.fill("c1", 1, c.count);
        provider->setSelectedConversation(std::nullopt);
        open();
        EXPECT_EQ(provider->hasMore(), c.firstHasMore);
        if (c.firstHasMore) {
            provider->loadOlder();
            pumpEvents();
            EXPECT_FALSE(provider->hasMore());  // the next older page is empty
            EXPECT_EQ(provider->messages().size(), c.count);
        }
    }
}

TEST_F(MessagesHistoryTest, PendingDirectChatAsksNothing) {
    provider->setCurrentConversation("pending:u7");
    pumpEvents();
    EXPECT_EQ(history.listRequests, 0);
    EXPECT_FALSE(provider->hasMore());
    EXPECT_FALSE(provider->isLoading());
    EXPECT_EQ(provider->currentConversationIdText(), "pending:u7");
}

TEST_F(MessagesHistoryTest, PageAroundAnIndexAlwaysLeavesMoreToLoad) {
    history.fill("c1", 1, 10);
    runTask(provider->loadMessagesAround("c1", 5));
    EXPECT_EQ(provider->messages().size(), 10);
    EXPECT_TRUE(provider->hasMore());
    EXPECT_EQ(payloadsOf("message.list").last().value("around_msg_index").toInteger(), 5);

    // Selecting with an index opens around it; 0 opens the newest page.
    provider->setSelectedConversation(std::nullopt);
    MessagesProvider::Selection around;
    around.aroundMsgIndex = 0;
    provider->setSelectedConversation(conversation(), around);
    pumpEvents();
    EXPECT_FALSE(payloadsOf("message.list").last().contains("around_msg_index"));
}

TEST_F(MessagesHistoryTest, SelectingTheBoundConversationAgainKeepsTheList) {
    history.fill("c1", 1, 5);
    open();
    const int asked = history.listRequests;
    const int before = changes;
    provider->setSelectedConversation(conversation());
    EXPECT_EQ(history.listRequests, asked);
    EXPECT_EQ(provider->messages().size(), 5);
    EXPECT_EQ(changes, before);  // no attention given: not even a notification
    MessagesProvider::Selection attention;
    attention.attentionCount = 2;
    attention.attentionCursorMsgIndex = 3;
    provider->setSelectedConversation(conversation(), attention);
    EXPECT_EQ(changes, before + 1);
    EXPECT_EQ(provider->attentionCount(), 2);
}

TEST_F(MessagesHistoryTest, ReadMarksMoveOnlyForward) {
    history.fill("c1", 1, 10);
    provider->activate();
    open();
    ASSERT_EQ(payloadsOf("message.mark_read").size(), 1);
    EXPECT_EQ(payloadsOf("message.mark_read").last(), jsonObject(R"({"conversation_id": "c1", "msg_index": 10})"));
    EXPECT_EQ(provider->lastReadIndex(), 10);
    EXPECT_EQ(eventsNamed("MessageReadEvent"), QStringList{"MessageReadEvent(conversationId: c1, index: 10)"});

    runTask(provider->markAsRead("c1", 9));
    EXPECT_EQ(payloadsOf("message.mark_read").size(), 1);  // at or below the mark: nothing sent
    runTask(provider->markAsRead("c2", 9));
    EXPECT_EQ(payloadsOf("message.mark_read").size(), 2);  // another conversation's mark is sent
}

// While the service has not answered a read mark, arrivals wait: a burst sends one more mark, for
// its newest message, and a lower mark asked meanwhile is never sent after a higher one.
TEST_F(MessagesHistoryTest, OneReadMarkInFlightAndOnlyTheHighestWaits) {
    history.fill("c1", 1, 10);
    provider->activate();
    client.holdReplies("message.mark_read");
    open();
    for (qint64 i = 11; i <= 110; ++i) push("message.new", messageJson(QStringLiteral("n%1").arg(i), i));
    clock.advance(MessagesProvider::kArrivalFrame);  // the burst's frame ends
    runTask(provider->markAsRead("c1", 50));
    ASSERT_EQ(client.count("message.mark_read"), 1);

    client.releaseOldest("message.mark_read");
    pumpEvents();
    ASSERT_EQ(client.count("message.mark_read"), 2);
    EXPECT_EQ(payloadsOf("message.mark_read").last().value("msg_index").toInteger(), 110);
    client.releaseOldest("message.mark_read");
    pumpEvents();
    EXPECT_EQ(client.count("message.mark_read"), 2);
    EXPECT_EQ(provider->lastReadIndex(), 110);
    EXPECT_EQ(eventsNamed("MessageReadEvent"), (QStringList{"MessageReadEvent(conversationId: c1, index: 10)",
                                                            "MessageReadEvent(conversationId: c1, index: 110)"}));

    // Each conversation has its own mark in flight.
    Pending<void> second(provider->markAsRead("c2", 3));
    Pending<void> third(provider->markAsRead("c3", 4));
    pumpEvents();
    EXPECT_EQ(client.count("message.mark_read"), 4);
    client.release("message.mark_read");
    pumpEvents();
    EXPECT_TRUE(second.done() && third.done());
}

// A mark the service refuses takes the marks that waited behind it along: the highest is the one
// tried again.
TEST_F(MessagesHistoryTest, RefusedReadMarkKeepsTheHighestWaitingForTheRetry) {
    history.fill("c1", 1, 10);
    client.holdReplies("message.mark_read");
    client.replyError("message.mark_read", "busy");
    open();
    provider->activate();
    for (qint64 i = 11; i <= 20; ++i) push("message.new", messageJson(QStringLiteral("n%1").arg(i), i));
    clock.advance(MessagesProvider::kArrivalFrame);  // the burst's frame ends
    client.release("message.mark_read");
    pumpEvents();
    EXPECT_EQ(client.count("message.mark_read"), 1);
    EXPECT_EQ(provider->lastReadIndex(), -1);

    client.replyWith("message.mark_read", {});
    bus.emit(WebSocketConnectedEvent(true));
    pumpEvents();
    EXPECT_EQ(payloadsOf("message.mark_read").last().value("msg_index").toInteger(), 20);
    EXPECT_EQ(provider->lastReadIndex(), 20);
}

TEST_F(MessagesHistoryTest, ReadingUpToOnesOwnMessageNeedsNoRequest) {
    history.fill("c1", 1, 3);
    history.add(messageJson("mine", 4, "me"));
    open();
    runTask(provider->markAsRead("c1", 4));
    EXPECT_TRUE(payloadsOf("message.mark_read").isEmpty());
    EXPECT_EQ(provider->lastReadIndex(), 4);
    EXPECT_TRUE(eventsNamed("MessageReadEvent").isEmpty());
}

// A read mark that still fails after the repository's retries does not move, publishes nothing,
// and is tried again on the next activation and on the next connection.
TEST_F(MessagesHistoryTest, FailedReadMarkStaysAndIsTriedAgain) {
    history.fill("c1", 1, 10);
    bool refuse = true;
    client.setHandler("message.mark_read", [&](const FakeWebSocketClient::Request &) -> QJsonObject {
        if (refuse) throw NetworkException("socket reset");
        return QJsonObject{{"type", "message.mark_read.response"}, {"payload", QJsonObject{}}};
    });
    open();
    provider->activate();
    clock.advance(10s);  // the attempts after 2 s and 4 s fail as well
    EXPECT_EQ(client.count("message.mark_read"), 3);
    EXPECT_EQ(provider->lastReadIndex(), -1);
    EXPECT_TRUE(eventsNamed("MessageReadEvent").isEmpty());

    // The next connection tries again (still refused), then an activation gets it through.
    bus.emit(WebSocketConnectedEvent(true));
    pumpEvents();
    clock.advance(10s);
    EXPECT_EQ(client.count("message.mark_read"), 6);
    EXPECT_TRUE(eventsNamed("MessageReadEvent").isEmpty());
    refuse = false;
    provider->deactivate();
    provider->activate();
    pumpEvents();
    EXPECT_EQ(provider->lastReadIndex(), 10);
    EXPECT_EQ(eventsNamed("MessageReadEvent"), QStringList{"MessageReadEvent(conversationId: c1, index: 10)"});
}

TEST_F(MessagesHistoryTest, FailedMentionReadMarkIsTakenBackAndTriedAgain) {
    history.fill("c1", 1, 3);
    open();
    client.replyError("message.mark_mention_read", "busy");
    runTask(provider->markMentionRead("m2"));
    EXPECT_FALSE(provider->readMentionIds().contains("m2"));
    EXPECT_TRUE(eventsNamed("MentionReadEvent").isEmpty());

    client.replyWith("message.mark_mention_read", {});
    provider->activate();
    pumpEvents();
    EXPECT_EQ(client.count("message.mark_mention_read"), 2);
    EXPECT_TRUE(provider->readMentionIds().contains("m2"));
    EXPECT_EQ(eventsNamed("MentionReadEvent"), QStringList{"MentionReadEvent(messageId: m2, conversationId: c1)"});
    runTask(provider->markMentionRead("m2"));
    EXPECT_EQ(client.count("message.mark_mention_read"), 2);  // once per message
}

// Reading a conversation oneself never turns one's own messages read; another reader does.
TEST_F(MessagesHistoryTest, OwnReadsLeaveOwnMessagesUnread) {
    QJsonObject mine = messageJson("mine", 2, "me");
    mine.insert("delivery_statuses", QJsonArray{QJsonObject{{"recipient_id", "u2"}, {"status", "delivered"}},
                                                QJsonObject{{"recipient_id", "me"}, {"status", "sent"}}});
    history.add(messageJson("m1", 1));
    history.add(mine);
    history.add(messageJson("m3", 3));
    provider->activate();
    open();
    EXPECT_EQ(message("mine").status, MessageStatus::sent);  // our own read mark up to 3
    push("conversation.read", jsonObject(R"({"conversation_id": "c1", "reader_id": "me", "last_read_index": 3})"));
    EXPECT_EQ(message("mine").status, MessageStatus::sent);
    EXPECT_EQ(message("mine").deliveryStatusSummary(), MessageStatus::sent);
    EXPECT_EQ(message("m1").status, MessageStatus::read);
    EXPECT_EQ(provider->lastReadIndex(), 3);

    push("conversation.read", jsonObject(R"({"conversation_id": "c1", "reader_id": "u2", "last_read_index": 2,
                                             "read_at": "2026-01-15T12:00:00Z"})"));
    EXPECT_EQ(message("mine").status, MessageStatus::read);
    EXPECT_EQ(message("mine").deliveryStatuses->at(0).status, MessageStatus::read);
}

// A thread closed while its first page loads: nothing is written or told afterwards.
TEST_F(MessagesHistoryTest, DisposedListIgnoresWorkInFlight) {
    history.fill("t1", 1, 5);
    client.holdReplies("message.list");
    auto thread = makeList(false);
    thread->setCurrentConversation("t1");
    thread->activate();
    thread->dispose();
    const int told = changes;
    client.release("message.list");
    pumpEvents();
    EXPECT_TRUE(thread->messages().isEmpty());
    EXPECT_EQ(changes, told);
    push("message.new", messageJson("m9", 9, "u2", "t1"));
    EXPECT_TRUE(thread->messages().isEmpty());

    // Destroyed rather than disposed: the reply finds nothing to write to.
    client.holdReplies("message.list");
    auto other = makeList(false);
    other->setCurrentConversation("t1");
    other.reset();
    client.release("message.list");
    pumpEvents();
    EXPECT_TRUE(client.requestsOf("message.mark_read").isEmpty());
}

// After a long outage the catch-up pages on while pages come back full, and marks read only once
// the list holds everything up to the newest message.
TEST_F(MessagesHistoryTest, CatchUpAfterAnOutageLeavesNoHole) {
    history.fill("c1", 1, 60);
    provider->activate();
    open();
    ASSERT_EQ(ids().first(), "m60");
    client.clearRequests();

    history.fill("c1", 61, 180);  // sent while this client was away, so changed since the watermark
    for (QJsonObject &m : history.byConversation["c1"])
        if (m.value("msg_index").toInteger() > 60) m.insert("modified_at", clock.now().toUTC().toString(Qt::ISODateWithMs));
    bus.emit(SyncMessagesEvent(std::nullopt, {{"s1", clock.now().addSecs(-600)}}));
    pumpEvents();

    const QList<Message> all = provider->messages();
    EXPECT_EQ(all.first().msgIndex, 180);
    EXPECT_TRUE(contiguous(all)) << indexesOf(all).size();
    EXPECT_EQ(all.size(), 170);  // m11..m180, nothing twice
    const auto marks = payloadsOf("message.mark_read");
    ASSERT_FALSE(marks.isEmpty());
    for (const QJsonObject &m : marks) EXPECT_EQ(m.value("msg_index").toInteger(), 180);
    const auto pages = payloadsOf("message.list");
    ASSERT_EQ(pages.size(), 3);
    EXPECT_EQ(pages.at(0).value("after_msg_index").toInteger(), 60);
    EXPECT_EQ(pages.at(1).value("after_msg_index").toInteger(), 110);
    EXPECT_EQ(pages.at(2).value("after_msg_index").toInteger(), 160);
}

// A catch-up whose page is cut off (the connection went while it was on its way) asks again; it never
// replaces the list with the newest page, which would drop the older messages the member sees, and a
// live message that came meanwhile does not make the list count as whole above the hole.
TEST_F(MessagesHistoryTest, ACatchUpCutOffOnItsWayAsksAgainAndKeepsTheOlderMessages) {
    history.fill("c1", 1, 60);
    open();
    ASSERT_EQ(ids().size(), 50);  // m11..m60
    client.clearRequests();

    history.fill("c1", 61, 62);
    client.holdReplies("message.list");
    client.heldRequestsTimeOut = true;
    bus.emit(SyncMessagesEvent(std::nullopt, {{"s1", clock.now()}}));
    pumpEvents();
    ASSERT_EQ(client.count("message.list"), 1);
    history.fill("c1", 63, 70);
    history.add(messageJson("m71", 71));
    push("message.new", messageJson("m71", 71));  // live, over the hole the page was to fill
    ASSERT_EQ(ids().first(), "m71");

    clock.advance(60s);  // the page never comes
    pumpEvents();
    ASSERT_EQ(client.count("message.list"), 2);
    client.release("message.list");
    pumpEvents();

    QStringList expected;
    for (int i = 71; i >= 11; --i) expected.append(QStringLiteral("m%1").arg(i));
    EXPECT_EQ(ids(), expected);
    for (const QJsonObject &page : payloadsOf("message.list")) EXPECT_EQ(page.value("after_msg_index").toInteger(), 60);

    // Whole up to the newest now: the next catch-up starts there.
    client.clearRequests();
    bus.emit(SyncMessagesEvent(std::nullopt, {{"s1", clock.now()}}));
    pumpEvents();
    ASSERT_EQ(client.count("message.list"), 1);
    EXPECT_EQ(payloadsOf("message.list").first().value("after_msg_index").toInteger(), 71);
}

// The watermark can lag behind many messages the list already holds (the state catch-up failed on
// the connections before): the page of changes below the start then fills up with them and shows
// none of the new ones. The newest page is merged when it reaches down to the list, keeping the
// older messages the member scrolled back to; only across a hole does it replace the list.
TEST_F(MessagesHistoryTest, ACatchUpWhoseWatermarkLagsMergesTheNewestPage) {
    struct Case {
        const char *name;
        qint64 newWhileAway;
        qint64 oldestListed;
    };
    for (const Case &c : {Case{"a few new", 5, 1}, Case{"more than a page new", 70, 121}}) {
        SCOPED_TRACE(c.name);
        history = {};
        provider->setSelectedConversation(std::nullopt);
        history.fill("c1", 1, 100);
        open();
        provider->loadOlder();
        pumpEvents();
        ASSERT_EQ(ids().size(), 100);

        history.fill("c1", 101, 100 + c.newWhileAway);
        for (QJsonObject &m : history.byConversation["c1"]) m.insert("modified_at", clock.now().toUTC().toString(Qt::ISODateWithMs));
        client.clearRequests();
        bus.emit(SyncMessagesEvent(std::nullopt, {{"s1", clock.now().addSecs(-600)}}));
        pumpEvents();

        const QList<Message> all = provider->messages();
        ASSERT_FALSE(all.isEmpty());
        EXPECT_EQ(all.first().msgIndex, 100 + c.newWhileAway);
        EXPECT_EQ(all.last().msgIndex, c.oldestListed);
        EXPECT_TRUE(contiguous(all)) << indexesOf(all).size();
        const auto pages = payloadsOf("message.list");
        ASSERT_EQ(pages.size(), 2);
        EXPECT_EQ(pages.at(0).value("after_msg_index").toInteger(), 100);
        EXPECT_FALSE(pages.at(1).contains("after_msg_index"));
    }
}

// A catch-up that fails twice: when the connection went both times, the list stays as it is and
// unmarked, for the catch-up of the next connection; only a refusal reloads the newest page.
TEST_F(MessagesHistoryTest, ACatchUpFailingTwiceReloadsOnlyWhenTheServiceRefused) {
    struct Case {
        const char *name;
        bool connectionLost;
    };
    for (const Case &c : {Case{"the connection went", true}, Case{"the service refused", false}}) {
        SCOPED_TRACE(c.name);
        history = {};
        provider->setSelectedConversation(std::nullopt);
        history.fill("c1", 1, 60);
        open();
        ASSERT_EQ(ids().size(), 50);  // m11..m60
        history.fill("c1", 61, 65);
        int failures = 2;
        client.setHandler("message.list", [&](const FakeWebSocketClient::Request &r) {
            const QJsonObject payload = r.payload.value_or(QJsonObject());
            if (payload.contains("after_msg_index") && failures > 0) {
                --failures;
                if (c.connectionLost) throw NetworkException(QStringLiteral("Connection error"));
                return QJsonObject{{"payload", QJsonObject{{"error", "unavailable"}}}};
            }
            return history.page(payload);
        });
        client.clearRequests();
        bus.emit(SyncMessagesEvent(std::nullopt, {{"s1", clock.now()}}));
        pumpEvents();

        const auto pages = payloadsOf("message.list");
        if (c.connectionLost) {
            ASSERT_EQ(pages.size(), 2);
            EXPECT_EQ(ids().first(), "m60");
            EXPECT_EQ(ids().size(), 50);
            // The next connection's catch-up starts from the same place and fills the list.
            bus.emit(SyncMessagesEvent(std::nullopt, {{"s1", clock.now()}}));
            pumpEvents();
            EXPECT_EQ(payloadsOf("message.list").last().value("after_msg_index").toInteger(), 60);
            EXPECT_EQ(ids().first(), "m65");
            EXPECT_EQ(ids().size(), 55);
        } else {
            ASSERT_EQ(pages.size(), 3);
            EXPECT_FALSE(pages.last().contains("after_msg_index"));
            EXPECT_EQ(ids().first(), "m65");
            EXPECT_EQ(ids().last(), "m16");
        }
        EXPECT_TRUE(contiguous(provider->messages()));
    }
}

TEST_F(MessagesHistoryTest, CatchUpMergesChangesInPlace) {
    QJsonObject reacted = messageJson("m2", 2);
    reacted.insert("reaction_count", 1);
    history.add(messageJson("m1", 1));
    history.add(reacted);
    client.replyWith("message.reaction.list_batch", jsonObject(R"({"items": [{"message_id": "m2", "reactions": [{"reaction_key": "fire", "count": 1}]}]})"));
    open();
    ASSERT_EQ(message("m2").reactions.size(), 1);

    client.setHandler("message.list", [](const FakeWebSocketClient::Request &) {
        QJsonObject deleted = messageJson("m2", 2);
        deleted.insert("is_deleted", true);
        QJsonObject edited = messageJson("m1", 1, "u2", "c1", "edited");
        return QJsonObject{{"payload", QJsonObject{{"messages", QJsonArray{deleted, edited, messageJson("old", 0)}}}}};
    });
    bus.emit(SyncMessagesEvent(std::nullopt, {{"s1", clock.now()}}));
    pumpEvents();
    EXPECT_EQ(ids(), (QStringList{"m2", "m1"}));  // an unknown older message is not inserted
    EXPECT_TRUE(message("m2").isDeleted);
    EXPECT_EQ(message("m2").text, "");
    EXPECT_EQ(message("m2").reactions.size(), 1);  // reactions kept from the loaded record
    EXPECT_EQ(message("m1").text, "edited");
}

TEST_F(MessagesHistoryTest, ListsWithoutCatchUpReloadTheirNewestPage) {
    history.fill("t1", 1, 3);
    auto thread = makeList(false);
    thread->setCurrentConversation("t1");
    pumpEvents();
    history.fill("t1", 4, 5);
    bus.emit(SyncMessagesEvent(std::nullopt, {{"s1", clock.now()}}));
    pumpEvents();
    EXPECT_EQ(thread->messages().first().id, "m5");
    EXPECT_FALSE(payloadsOf("message.list").last().contains("after_msg_index"));
}

TEST_F(MessagesHistoryTest, FailedLoadIsRetriedOnTheNextConnection) {
    history.fill("c1", 1, 3);
    client.replyError("message.list", "unavailable");
    open();
    EXPECT_EQ(provider->loadErrorText(), "unavailable");
    EXPECT_TRUE(provider->messages().isEmpty());
    client.setHandler("message.list", [this](const FakeWebSocketClient::Request &r) { return history.page(*r.payload); });
    bus.emit(WebSocketConnectedEvent(false));
    pumpEvents();
    EXPECT_EQ(provider->loadErrorText(), "");
    EXPECT_EQ(provider->messages().size(), 3);
}

// Sign-out empties the list, and a page that was on its way lands nowhere.
TEST_F(MessagesHistoryTest, SignOutEmptiesTheListAndDropsWorkInFlight) {
    history.fill("c1", 1, 60);
    open();
    provider->activate();
    ASSERT_EQ(provider->messages().size(), 50);
    client.holdReplies("message.list");
    provider->loadOlder();
    runTask(provider->resetForSignOut());
    EXPECT_TRUE(provider->messages().isEmpty());
    EXPECT_EQ(provider->currentConversationIdText(), "");
    EXPECT_FALSE(provider->isActive());
    client.release("message.list");
    pumpEvents();
    EXPECT_TRUE(provider->messages().isEmpty());
    push("message.new", messageJson("m9", 9));
    EXPECT_TRUE(provider->messages().isEmpty());
}
