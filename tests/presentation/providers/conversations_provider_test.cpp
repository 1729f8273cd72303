// The conversation lists of the current space: loading, the selection and its memory per space,
// creation, direct chats, and the guards that keep one space's lists from showing under another.
#include "conversations_fixture.h"

#include "domain/events/conversation_events.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// Every test gets its own provider, client, storage and clock from ConversationsFixture, so
// nothing selected or stored in one test reaches the next. The table test below goes further and
// builds a separate fixture for each row.
struct ConversationsProviderTest : ::testing::Test, ConversationsFixture {
    // Returns four records, not three: two text conversations, one voice channel, and a chat
    // flagged is_direct. The last one checks the filter, because a direct chat that arrives in
    // conversation.list must not show up among the ordinary conversations.
    QJsonArray threeChannels() {
        return {conversationJson("c1"), conversationJson("v1", "voice"), conversationJson("c2", "chat"),
                conversationJson("d-x", "chat", {}, {{"is_direct", true}})};
    }
};

} // namespace

TEST_F(ConversationsProviderTest, ALoadSplitsTheListsAndTellsTheCallFeatureAndItself) {
    serveLists(threeChannels(), {directChatJson("d1", "u2")});
    load();
    EXPECT_EQ(conversationIds(), (QStringList{"c1", "c2"}));  // neither voice nor direct
    ASSERT_EQ(provider.voiceChannels().size(), 1);
    // Only d1 is here although the conversation reply also held the direct chat d-x: the direct
    // list is filled from the direct chat reply, not from flagged records in the other one.
    EXPECT_EQ(directChatIds(), QStringList{"d1"});
    EXPECT_EQ(provider.currentSpaceId(), "s1");
    EXPECT_FALSE(provider.isLoading());
    EXPECT_EQ(events.count("VoiceChannelsLoadedEvent"), 1);
    EXPECT_EQ(events.count("DirectChatsLoadedEvent"), 1);
    EXPECT_EQ(client.count("thread.list"), 2);  // pinned and unread, after the lists

    // Already shown: an unforced load sends nothing and tells nobody.
    client.clearRequests();
    // The spies are created after the first load, so they count signals from the second one alone.
    // Their sum must be zero, which covers a loading flag that would flicker on and off as well as
    // a changed list.
    QSignalSpy lists(&provider, &ConversationsProvider::listsChanged);
    QSignalSpy status(&provider, &ConversationsProvider::statusChanged);
    load();
    EXPECT_EQ(client.count("conversation.list"), 0);
    EXPECT_EQ(lists.count() + status.count(), 0);
}

// A voice channel alone does not count as a list already shown, so the shortcut that skips an
// unforced load does not apply. Two plain loads therefore give two requests, where a space with
// text conversations would give one.
TEST_F(ConversationsProviderTest, ASpaceWithOnlyVoiceChannelsLoadsAgainOnEveryAsk) {
    serveLists({conversationJson("v1", "voice")});
    load();
    load();
    EXPECT_EQ(client.count("conversation.list"), 2);
}

TEST_F(ConversationsProviderTest, TheSelectionAfterALoadFollowsItsOrderOfPreference) {
    // One row of the preference table. The field kept is the id selected before the load under
    // test, pending is the id waiting for a load, and stored is the id remembered in storage for
    // the space. An empty expected id means that nothing is selected.
    struct Case {
        const char *what;
        QJsonArray conversations;
        QJsonArray chats;
        std::optional<QString> kept;
        std::optional<QString> pending;
        std::optional<QString> stored;
        QString expected;
    };
    const QJsonArray both{conversationJson("c1"), conversationJson("c2")};
    const QJsonArray chat{directChatJson("d1", "u2")};
    // The rows go down the order of preference: kept selection, pending id, stored id, first
    // conversation, first direct chat, nothing. Where several sources are set, the lower ones name
    // another id, so the winner is clear: with d1 pending and c2 stored the result is d1, and with
    // the unknown id nope pending it falls to c2.
    const std::vector<Case> cases = {
        {"kept selection", both, chat, "c2", "c1", "c1", "c2"},
        {"kept selection gone", both, chat, "gone", std::nullopt, std::nullopt, "c1"},
        {"pending id", both, chat, std::nullopt, "d1", "c2", "d1"},
        {"pending id unknown", both, chat, std::nullopt, "nope", "c2", "c2"},
        {"stored id", both, chat, std::nullopt, std::nullopt, "c2", "c2"},
        {"first chat or channel", both, chat, std::nullopt, std::nullopt, std::nullopt, "c1"},
        {"first direct chat", {}, chat, std::nullopt, std::nullopt, "nope", "d1"},
        {"nothing", {}, {}, std::nullopt, std::nullopt, std::nullopt, ""},
    };
    for (const Case &c : cases) {
        // A fresh fixture for each row; a shared one would carry the selection and the stored id
        // of one row into the next and decide its result.
        ConversationsFixture f;
        f.serveLists(c.conversations, c.chats);
        if (c.kept) {
            // A load with the kept conversation listed, then one where it may be gone.
            f.serveLists({conversationJson(*c.kept)}, {});
            // The kept id has to be listed before it can be selected, since selecting an id found
            // in no list changes nothing. For the row with the id gone, the second load then takes
            // it away.
            f.load();
            f.provider.selectConversation(*c.kept);
            f.serveLists(c.conversations, c.chats);
        }
        // This must come after the selection above, because selecting a conversation writes its
        // own id under the same key. In the first row that would leave c2 stored instead of c1,
        // and the row could no longer tell a kept selection from a stored one.
        if (c.stored) f.storage.values.insert("last_conversation_s1", *c.stored);
        f.provider.setPendingConversationId(c.pending);
        // The load is forced because the rows with a kept selection have already loaded s1, and an
        // unforced load would return without asking for the new lists.
        f.load("s1", true);
        EXPECT_EQ(f.provider.selectedConversationId(), c.expected) << c.what;
        // A kept selection stands; otherwise the pending id is taken whether or not it is found.
        if (c.pending && !c.kept) {
            // The row with the unknown id matters most here: an id that stayed pending after a
            // miss could take over the selection at some later load.
            EXPECT_FALSE(f.provider.pendingConversationId().has_value()) << c.what;
        }
    }
}

TEST_F(ConversationsProviderTest, SelectingClearsCountersRemembersItAndOpensAttentionAtItsCursor) {
    // c2 carries one reply to the user, a cursor at message 25 and four unread messages, while d1
    // has unread messages but nothing that asks for attention. The two selections below differ
    // because of that.
    serveLists({conversationJson("c1"),
                conversationJson("c2", "channel", {}, {{"reply_count", 1}, {"attention_cursor_msg_index", 25}, {"unread_count", 4}})},
               {directChatJson("d1", "u2", {{"unread_count", 3}})});
    load();
    // The load selects a conversation by itself, so whatever it recorded is removed and the sizes
    // below count only the explicit selections.
    messages.selections.clear();

    provider.selectConversation("c2", false);  // attention opens the messages even when not asked
    EXPECT_EQ(provider.selectedConversationId(), "c2");
    EXPECT_EQ(storage.values.value("last_conversation_s1"), "c2");
    ASSERT_EQ(messages.selections.size(), 1);
    EXPECT_EQ(messages.selections.last().aroundMsgIndex, 25);
    // The single reply in c2's reply_count is what makes up this count; the four unread messages
    // are not part of it.
    EXPECT_EQ(messages.selections.last().attentionCount, 1);
    EXPECT_EQ(conversation("c2").unreadCount, 0);

    provider.selectConversation("d1", false);  // a direct chat opens them only when asked
    EXPECT_EQ(provider.selectedConversationId(), "d1");
    // Still one, the entry from c2: without attention and with false passed, d1 becomes the
    // selection and loses its counter, but the messages are not opened.
    EXPECT_EQ(messages.selections.size(), 1);
    EXPECT_EQ(directChat("d1").unreadCount, 0);

    // An id in no list (a voice channel) changes nothing and tells nobody.
    QSignalSpy selection(&provider, &ConversationsProvider::selectedConversationChanged);
    provider.selectConversation("v-none");
    EXPECT_EQ(provider.selectedConversationId(), "d1");
    EXPECT_EQ(selection.count(), 0);
}

TEST_F(ConversationsProviderTest, ALoadOvertakenByAnotherSpaceNeverBringsItsListsBack) {
    serveLists({});
    // Holding the replies keeps both loads unfinished at once, so the test can choose the order in
    // which they are answered: first spaceB, the newer request, then spaceA.
    client.holdReplies("conversation.list");
    Pending<void> first(provider.loadConversations("spaceA"));
    // The loads run on the event loop; without this the first one might not have sent its request
    // before the second starts, and there would be nothing to overtake.
    pumpEvents();
    ASSERT_TRUE(provider.isLoading());
    Pending<void> second(provider.loadConversations("spaceB"));
    pumpEvents();

    // A held request gets the reply that is set when it is released, not the one set when it was
    // sent. That is how the two requests of the same type receive different lists, b1 here and a1
    // further down.
    client.replyWith("conversation.list", {{"conversations", QJsonArray{conversationJson("b1")}}});
    client.releaseNewest("conversation.list");
    pumpEvents();
    ASSERT_TRUE(second.done());
    EXPECT_EQ(conversationIds(), QStringList{"b1"});

    // The first space's reply arrives late: it is dropped, and so is anything it would select.
    client.replyWith("conversation.list", {{"conversations", QJsonArray{conversationJson("a1")}}});
    client.release("conversation.list");
    pumpEvents();
    ASSERT_TRUE(first.done());
    EXPECT_EQ(conversationIds(), QStringList{"b1"});
    EXPECT_EQ(provider.currentSpaceId(), "spaceB");
    // b1 was selected as the first conversation of spaceB's list, with nothing kept, pending or
    // stored. The late reply must not move the selection to a1.
    EXPECT_EQ(provider.selectedConversationId(), "b1");
    // The flag belongs to the newest load, so the dropped one must neither leave it set nor turn
    // it on again.
    EXPECT_FALSE(provider.isLoading());
}

TEST_F(ConversationsProviderTest, FailuresOfALoadKeepWhatWasShown) {
    serveLists({conversationJson("c1")}, {directChatJson("d1", "u2")});
    load();

    // An error set on the client stays in force for later requests of that type. The next load
    // therefore fails on both lists, which is what lets it check which text is kept.
    client.replyError("conversation.list", "boom");
    load("s1", true);
    EXPECT_EQ(provider.errorText(), "boom");
    // A failed load leaves the old list in place instead of emptying it, so the user still sees c1
    // beside the error text.
    EXPECT_EQ(conversationIds(), QStringList{"c1"});

    client.replyError("conversation.direct_list", "chats down");
    load("s1", true);
    EXPECT_EQ(provider.errorText(), "boom");  // the first failure's text wins
    EXPECT_EQ(directChatIds(), QStringList{"d1"});

    // No connection within 10 s: the text, and no thread lists.
    connection.setPhase(ConnectionPhase::disconnected);
    // The earlier loads asked for thread lists too, so the count is started anew to cover only the
    // load without a connection.
    client.clearRequests();
    load("s1", true);
    EXPECT_EQ(provider.errorText(), "Нет соединения с сервером");
    EXPECT_EQ(client.count("thread.list"), 0);
    EXPECT_FALSE(provider.isLoading());
}

TEST_F(ConversationsProviderTest, CreationAppendsAndSelectsButAVoiceChannelLeavesTheSelection) {
    serveLists({conversationJson("c1")});
    load();
    client.replyWith("conversation.create", conversationJson("v2", "voice"));
    // The type is the last argument and decides where the new record goes: v2 joins the voice
    // channels and c1 stays selected, while the text conversation created next is appended and
    // selected.
    runTask(provider.createConversation(true, "Voice", "s1", "me", std::nullopt, std::nullopt, ConversationType::voice));
    EXPECT_EQ(provider.voiceChannels().size(), 1);
    EXPECT_EQ(provider.selectedConversationId(), "c1");

    client.replyWith("conversation.create", conversationJson("c9"));
    runTask(provider.createConversation(true, "New", "s1", "me"));
    EXPECT_EQ(conversationIds(), (QStringList{"c1", "c9"}));
    EXPECT_EQ(provider.selectedConversationId(), "c9");

    client.replyError("conversation.create", "permission denied");
    runTask(provider.createConversation(true, "New", "s1", "me"));
    // The service's permission error is turned into a text for the user, unlike a load failure,
    // whose text is shown as it came.
    EXPECT_EQ(provider.createErrorText(), "Insufficient permissions to create conversation");
    EXPECT_FALSE(provider.isCreating());
    // Still c1 and c9: the failed creation adds no row, and the busy flag is cleared so another
    // attempt is possible.
    EXPECT_EQ(conversationIds().size(), 2);

    // A record without an id never becomes a blank row that is selected.
    client.replyWith("conversation.create", QJsonObject{{"name", "x"}});
    runTask(provider.createConversation(true, "x", "s1", "me"));
    EXPECT_EQ(conversationIds().size(), 2);
    EXPECT_EQ(provider.selectedConversationId(), "c9");
    // The reply counted as a success for the client, yet the caller has to learn that nothing was
    // created, so the missing id is reported as an error.
    EXPECT_FALSE(provider.createErrorText().isEmpty());
}

TEST_F(ConversationsProviderTest, ForcedReloadsCoalesceAndOneAskedDuringALoadRunsAfterIt) {
    serveLists({conversationJson("c1")});
    load();
    client.clearRequests();

    // A burst of messages for conversations the lists do not know: one reload.
    for (int i = 0; i < 20; ++i)
        provider.realtimeHandler().handleNewMessage(*IncomingMessageFrame::fromJson(
            {{"conversation_id", QStringLiteral("new-%1").arg(i)}, {"msg_index", 1}, {"space_id", "s1"}}));
    pumpEvents();
    EXPECT_EQ(client.count("conversation.list"), 1);

    // A forced reload asked while a load runs is not lost: it runs when the load is done, and sees
    // what the service has by then.
    client.clearRequests();
    client.holdReplies("conversation.list");
    Pending<void> running(provider.loadConversations("s1", true));
    pumpEvents();
    Pending<void> asked(provider.loadConversations("s1", true));
    // The second call returns at once instead of waiting for the reload it asked for. A caller
    // that needs the fresh lists cannot rely on this task being done.
    ASSERT_TRUE(asked.done());
    client.replyWith("conversation.list", {{"conversations", QJsonArray{conversationJson("c1"), conversationJson("c2")}}});
    client.release("conversation.list");
    pumpEvents();
    ASSERT_TRUE(running.done());
    // One request from the running load and one from the repeat. Several asks during the same load
    // would have to share that repeat, or a busy space would queue reloads without end.
    EXPECT_EQ(client.count("conversation.list"), 2);
    EXPECT_EQ(conversationIds(), (QStringList{"c1", "c2"}));
}

TEST_F(ConversationsProviderTest, AMembersDirectChatOpensOnceAsPendingAndBecomesRealWithItsFirstMessage) {
    serveLists({conversationJson("c1")});
    load();
    messages.selections.clear();
    // There is no real chat with u5 yet, so a local row is made whose id is the prefix pending:
    // followed by the user's id. Because the id is derived from the peer, the second call below
    // finds the same row and adds no other.
    runTask(provider.openDirectChatFromMember("http://a/u5.png", "u5", "Ann", "s1"));
    EXPECT_FALSE(storage.values.contains("last_conversation_s1"));  // a new pending chat is not remembered
    runTask(provider.openDirectChatFromMember("http://a/u5.png", "u5", "Ann", "s1"));
    EXPECT_EQ(directChatIds(), QStringList{"pending:u5"});
    EXPECT_EQ(provider.selectedConversationId(), "pending:u5");
    EXPECT_EQ(messages.lastSelectedId(), "pending:u5");

    // A reload that does not bring the peer keeps the pending chat at the end.
    serveLists({conversationJson("c1")}, {directChatJson("d1", "u2")});
    // The service knows nothing of the pending row, so a reload that simply replaced the list
    // would lose it together with the selection. It is carried over after the listed chats
    // instead.
    load("s1", true);
    EXPECT_EQ(directChatIds(), (QStringList{"d1", "pending:u5"}));
    EXPECT_EQ(provider.selectedConversationId(), "pending:u5");

    client.replyWith("conversation.create", conversationJson("d5", "chat", "", {{"is_direct", true}}));
    // The real record takes the place of the pending one: the order goes from d1, pending:u5 to
    // d1, d5, and the selection moves along to the new id.
    const auto created = runTask(provider.createDirectConversation("Ann", "u5", "s1"));
    ASSERT_TRUE(created);
    EXPECT_EQ(created->id, "d5");
    EXPECT_EQ(directChatIds(), (QStringList{"d1", "d5"}));
    // The creation reply in this test carries no avatar, so the address given when the member's
    // chat was opened is the only source for it.
    EXPECT_EQ(directChat("d5").companion.avatarUrl, "http://a/u5.png");  // kept from the pending chat
    EXPECT_EQ(provider.selectedConversationId(), "d5");
    EXPECT_EQ(client.requestsOf("conversation.create").last().payload->value("member_ids").toArray(), QJsonArray{"u5"});

    // A peer who has a real chat here already: no request, the pending chat goes, the selection stays.
    client.clearRequests();
    runTask(provider.openDirectChatFromMember({}, "u9", "Bo", "s1"));
    // The user has moved away from the pending chat with u9 before it becomes real. The selection
    // may follow a replaced chat only while that chat is selected, so c1 has to stay.
    provider.selectConversation("c1");
    serveLists({conversationJson("c1")}, {directChatJson("d1", "u2"), directChatJson("d9", "u9")});
    client.replyWith("conversation.create", {});
    // This reload brings d9, whose peer is u9. Creation is then expected to match by peer and
    // return d9, without asking the service for a second chat with the same person.
    load("s1", true);
    const auto existing = runTask(provider.createDirectConversation("Bo", "u9", "s1"));
    EXPECT_EQ(existing->id, "d9");
    EXPECT_EQ(client.count("conversation.create"), 0);
    EXPECT_FALSE(directChatIds().contains("pending:u9"));
    EXPECT_EQ(provider.selectedConversationId(), "c1");

    userId.reset();
    // Without a signed-in user's id no direct chat is returned, not even d9, which is still listed
    // for that peer.
    EXPECT_FALSE(runTask(provider.createDirectConversation("Bo", "u9", "s1")).has_value());
}

TEST_F(ConversationsProviderTest, OpeningAMembersChatOfAnotherSpaceSwitchesToThatSpacesLists) {
    serveLists({conversationJson("a1")}, {directChatJson("da", "u2")});
    load("spaceA");
    serveLists({conversationJson("b1")}, {});
    // The member u2 has the chat da, but in spaceA. Looking through the lists on screen would find
    // it and open a chat of the wrong space, so spaceB's lists are loaded first; they hold no chat
    // with u2 and a pending one is opened.
    runTask(provider.openDirectChatFromMember({}, "u2", "Ann", "spaceB"));
    pumpEvents();
    EXPECT_EQ(provider.currentSpaceId(), "spaceB");
    EXPECT_EQ(conversationIds(), QStringList{"b1"});
    // The chat with that member in the other space is opened and remembered under this space.
    EXPECT_EQ(provider.selectedConversationId(), "pending:u2");
    EXPECT_EQ(client.requestsOf("conversation.list").last().payload->value("space_id").toString(), "spaceB");
}

TEST_F(ConversationsProviderTest, OpeningAMembersChatWaitsForARunningLoad) {
    serveLists({conversationJson("c1")});
    load();
    client.replyWith("conversation.direct_list", {{"chats", QJsonArray{directChatJson("d2", "u2")}}});
    // Only the direct chats are held back, so the reload stays unfinished at the very point where
    // the chat d2 is not listed yet.
    client.holdReplies("conversation.direct_list");
    Pending<void> reload(provider.loadConversations("s1", true));
    // Deciding now would miss d2 and create pending:u2 beside it. The call has to wait until the
    // load is over and then look again.
    Pending<void> open(provider.openDirectChatFromMember({}, "u2", "Ann", "s1"));
    clock.advance(100ms);
    EXPECT_FALSE(open.done());
    client.release("conversation.direct_list");
    pumpEvents();
    // The wait depends on the clock as well as on the reply, so time has to move after the release
    // before the call can be expected to finish.
    clock.advance(50ms);
    pumpEvents();
    ASSERT_TRUE(open.done());
    EXPECT_EQ(provider.selectedConversationId(), "d2");
    // A real chat is remembered for the space, in contrast to a newly made pending one, whose id
    // would mean nothing after a restart.
    EXPECT_EQ(storage.values.value("last_conversation_s1"), "d2");
    EXPECT_FALSE(directChatIds().contains("pending:u2"));
}

TEST_F(ConversationsProviderTest, ACallsDirectChatReloadsTheCurrentSpaceOnlyAndRetriesOnce) {
    serveLists({conversationJson("c1")}, {directChatJson("d1", "u2")});
    load();
    client.clearRequests();
    bus.emit(DirectChatCreatedByCallEvent("d1", QString("s1")));
    pumpEvents();
    EXPECT_EQ(client.count("conversation.list"), 0);  // already listed

    bus.emit(DirectChatCreatedByCallEvent("d7", QString("other-space")));
    pumpEvents();
    // Three seconds reach past the two-second retry delay used further down, so a retry wrongly
    // started for the other space would show in the count.
    clock.advance(3s);
    EXPECT_EQ(client.count("conversation.list"), 0);  // not the current space: never loaded over it
    EXPECT_EQ(provider.currentSpaceId(), "s1");

    // An event without a space is taken as one for the current space. The lists served still lack
    // d7, so the first reload does not find it and a retry follows.
    bus.emit(DirectChatCreatedByCallEvent("d7"));
    pumpEvents();
    EXPECT_EQ(client.count("conversation.direct_list"), 1);
    client.replyWith("conversation.direct_list", {{"chats", QJsonArray{directChatJson("d1", "u2"), directChatJson("d7", "u7")}}});
    // The reply changed in the meantime, and the retry two seconds after the first reload is the
    // one that finds d7.
    clock.advance(2s);
    pumpEvents();
    EXPECT_EQ(client.count("conversation.direct_list"), 2);
    EXPECT_TRUE(provider.hasDirectChat("d7"));
    // The chat is listed now and the one retry is used up, so no further request may follow
    // however long the clock runs.
    clock.advance(5s);
    EXPECT_EQ(client.count("conversation.direct_list"), 2);
}

TEST_F(ConversationsProviderTest, ADeletedPeerIsMarkedOnceAndClearKeepsOnlyThePendingSelection) {
    serveLists({conversationJson("c1")}, {directChatJson("d1", "u2")});
    load();
    QSignalSpy lists(&provider, &ConversationsProvider::listsChanged);
    provider.markCompanionDeleted("d1");
    provider.markCompanionDeleted("d1");
    provider.markCompanionDeleted("nope");
    EXPECT_TRUE(directChat("d1").companion.isDeleted);
    // Three calls, one signal: the second finds the peer already marked and the third finds no
    // such chat, and neither gives the views a reason to redraw.
    EXPECT_EQ(lists.count(), 1);

    provider.setPendingConversationId("c9");
    provider.registerKnownThreadConversation("t1");
    provider.clear();
    EXPECT_TRUE(provider.isEmpty());
    EXPECT_FALSE(provider.currentSpaceId().has_value());
    EXPECT_FALSE(provider.hasSelectedConversation());
    EXPECT_FALSE(provider.isKnownThreadConversation("t1"));
    // The pending id is a request for a load still to come, so clearing the lists must not lose
    // it; everything tied to the old space goes.
    EXPECT_EQ(provider.pendingConversationId(), "c9");
    EXPECT_EQ(provider.conversationsModel()->rowCount(), 0);
}

TEST_F(ConversationsProviderTest, AnAdHocThreadFromSearchCarriesItsSpaceAndTheNextLoadReplacesIt) {
    serveLists({conversationJson("c1")});
    load();
    // t77 is in no list, so a conversation is built on the spot with the type thread and a default
    // name, and it is selected although the ordinary selection would refuse an unlisted id.
    const Conversation hit = provider.selectConversationForSearchResult("t77", "s1");
    EXPECT_EQ(hit.spaceId, "s1");
    EXPECT_EQ(hit.type, ConversationType::thread);
    EXPECT_EQ(hit.name, "Thread");
    EXPECT_EQ(provider.selectedConversationId(), "t77");
    load("s1", true);
    // The built conversation is not part of the reply, so it does not count as a kept selection,
    // and the choice falls to the first conversation.
    EXPECT_EQ(provider.selectedConversationId(), "c1");
}

TEST_F(ConversationsProviderTest, TheListModelsChangeRowByRow) {
    serveLists({conversationJson("c1"), conversationJson("c2"), conversationJson("c3")});
    load();
    ConversationListModel &model = *provider.conversationsModel();
    ASSERT_EQ(model.rowCount(), 3);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);

    provider.selectConversation("c3");
    // The selection moved from c1 to c3: two rows, the selected role only.
    ASSERT_EQ(changed.count(), 2);
    // The second signal is for the newly selected row 2. Argument 0 of dataChanged is the top left
    // index and argument 2 the list of roles, so views repaint only the selection mark.
    EXPECT_EQ(changed.at(1).at(0).value<QModelIndex>().row(), 2);
    EXPECT_EQ(changed.at(1).at(2).value<QList<int>>(), QList<int>{ConversationListModel::SelectedRole});

    changed.clear();
    provider.realtimeHandler().handleConversationUpdated({"c2", "renamed"});
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).value<QModelIndex>().row(), 1);
    EXPECT_EQ(model.data(model.index(1), ConversationListModel::NameRole).toString(), "renamed");

    // A reload bringing one more conversation inserts it and touches nothing else.
    changed.clear();
    // c2 is served under its new name on purpose: with the old name the reload would rename it
    // back and send a dataChanged of its own. c4 goes between c2 and c3, which moves the selected
    // c3 down without any change to its content.
    serveLists({conversationJson("c1"), conversationJson("c2", "channel", "renamed"), conversationJson("c4"),
                conversationJson("c3")});
    load("s1", true);
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(changed.count(), 0);
    // A model reset would make attached views throw away their rows and build them again, so the
    // reload has to be applied as single row changes.
    EXPECT_EQ(reset.count(), 0);
}
