// The catch-up's pages merged into the lists, and the thread maps: titles, members, pins, unread marks.
#include "conversations_fixture.h"

#include "core/utils/task.h"
#include "domain/events/conversation_events.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

ConversationSyncItem item(const QString &id, std::optional<QString> name = std::nullopt,
                          QList<std::pair<qint64, bool>> messages = {}) {
    ConversationSyncItem out;
    out.conversationId = id;
    if (name) out.metadata = ConversationSyncMetadata{name, std::nullopt, std::nullopt};
    for (const auto &[index, deleted] : messages) out.messages.append(SyncedMessage{QString(), index, deleted, {}});
    return out;
}

struct SyncTest : ::testing::Test, ConversationsFixture {
    void SetUp() override {
        serveLists({conversationJson("c1", "channel", "general", {{"last_message_index", 50}, {"last_read_index", 48}, {"unread_count", 2}}),
                    conversationJson("c2"), conversationJson("v1", "voice", "talk")},
                   {directChatJson("d1", "u2")});
        load();
        client.clearRequests();
    }
    void sync(QList<ConversationSyncItem> changed, QSet<QString> all) {
        bus.emit(ConversationsSyncedEvent("s1", std::move(changed), std::move(all)));
        pumpEvents();
    }
    const QSet<QString> everything{"c1", "c2", "d1", "v1"};
};

} // namespace

TEST_F(SyncTest, ItemsRenameAndMoveIndicesUnlessTheirMessagesWereDeletedOrOlder) {
    struct Case {
        const char *what;
        ConversationSyncItem item;
        QString name;
        qint64 lastIndex;
        qint64 unread;
    };
    const std::vector<Case> cases = {
        {"name and newer messages", item("c1", "renamed", {{51, false}, {57, false}}), "renamed", 57, 9},
        {"newer messages all deleted", item("c1", std::nullopt, {{55, true}, {57, true}}), "general", 50, 2},
        {"older messages", item("c1", std::nullopt, {{30, false}}), "general", 50, 2},
        {"an empty name keeps the old", item("c1", "", {}), "general", 50, 2},
    };
    for (const Case &c : cases) {
        ConversationsFixture f;
        f.serveLists({conversationJson("c1", "channel", "general", {{"last_message_index", 50}, {"last_read_index", 48}, {"unread_count", 2}})});
        f.load();
        f.bus.emit(ConversationsSyncedEvent("s1", {c.item}, {"c1"}));
        pumpEvents();
        EXPECT_EQ(f.conversation("c1").name, c.name) << c.what;
        EXPECT_EQ(f.conversation("c1").lastMessageIndex, c.lastIndex) << c.what;
        EXPECT_EQ(f.conversation("c1").unreadCount, c.unread) << c.what;
    }

    // Read elsewhere up to the newest message: the unread count stays as it was.
    ConversationsFixture f;
    f.serveLists({conversationJson("c1", "channel", {}, {{"last_message_index", 50}, {"last_read_index", 60}, {"unread_count", 1}})});
    f.load();
    f.bus.emit(ConversationsSyncedEvent("s1", {item("c1", std::nullopt, {{60, false}})}, {"c1"}));
    pumpEvents();
    EXPECT_EQ(f.conversation("c1").lastMessageIndex, 60);
    EXPECT_EQ(f.conversation("c1").unreadCount, 1);
}

TEST_F(SyncTest, DirectChatsNotifyVoiceChannelsRenameAndUnknownIdsReloadUnlessThreads) {
    QSignalSpy lists(&provider, &ConversationsProvider::listsChanged);
    sync({item("d1")}, everything);
    EXPECT_EQ(lists.count(), 1);
    sync({item("v1", "loud")}, everything);
    EXPECT_EQ(provider.voiceChannels().first().name, "loud");

    provider.registerKnownThreadConversation("t1");
    sync({item("t1")}, everything);
    EXPECT_EQ(client.count("conversation.list"), 0);
    sync({item("new")}, everything);
    EXPECT_EQ(client.count("conversation.list"), 1);

    // Another space's page changes nothing.
    lists.clear();
    bus.emit(ConversationsSyncedEvent("s2", {item("c1", "x")}, {}));
    pumpEvents();
    EXPECT_EQ(lists.count(), 0);
}

TEST_F(SyncTest, RemovalTakesWhatTheServiceNoLongerListsButNeverOnAnEmptySet) {
    provider.selectConversation("c2");
    messages.selections.clear();

    // An empty id set with lists held: nothing removed, a warning instead.
    sync({}, {});
    EXPECT_EQ(conversationIds(), (QStringList{"c1", "c2"}));
    EXPECT_EQ(directChatIds(), QStringList{"d1"});

    sync({}, {"c1", "d1"});
    EXPECT_EQ(conversationIds(), QStringList{"c1"});
    EXPECT_FALSE(provider.hasSelectedConversation());
    ASSERT_EQ(messages.selections.size(), 1);
    EXPECT_FALSE(messages.selections.last().conversation.has_value());
    EXPECT_EQ(provider.voiceChannels().size(), 1);  // voice channels are never removed here

    // A pending chat is never in the set (the service has no such chat yet): a page that removes
    // something else keeps it, and the selection on it.
    runTask(provider.openDirectChatFromMember({}, "u9", "Zed", "s1"));
    messages.selections.clear();
    sync({}, {"c1"});
    EXPECT_EQ(directChatIds(), QStringList{"pending:u9"});
    EXPECT_EQ(provider.selectedConversationId(), "pending:u9");
    EXPECT_TRUE(messages.selections.isEmpty());
}

// The member's own changes made after a catch-up's request went out are not undone by its answer,
// whichever list it brings: a direct chat created (and selected) here, and the pending chat before it.
TEST_F(SyncTest, ACatchUpReadBeforeTheMembersNewDirectChatKeepsItAndItsSelection) {
    DirectChat d1;
    d1.id = "d1";
    d1.spaceId = "s1";
    d1.companion.id = "u2";
    runTask(provider.openDirectChatFromMember({}, "u5", "Ann", "s1"));
    bus.emit(DirectChatsLoadedEvent("s1", {d1}));
    pumpEvents();
    EXPECT_EQ(provider.selectedConversationId(), "pending:u5");

    client.replyWith("conversation.create", conversationJson("d5", "chat", "", {{"is_direct", true}}));
    ASSERT_TRUE(runTask(provider.createDirectConversation("Ann", "u5", "s1")));
    ASSERT_EQ(provider.selectedConversationId(), "d5");

    // Lists read before the creation: the direct list and a page's id set both lack d5.
    bus.emit(DirectChatsLoadedEvent("s1", {d1}));
    pumpEvents();
    EXPECT_EQ(directChatIds(), (QStringList{"d1", "d5"}));
    EXPECT_EQ(provider.selectedConversationId(), "d5");
    client.clearRequests();
    client.holdReplies("conversation.list");
    client.holdReplies("conversation.direct_list");
    sync({}, everything);
    EXPECT_EQ(directChatIds(), (QStringList{"d1", "d5"}));
    EXPECT_EQ(provider.selectedConversationId(), "d5");

    // The load that follows settles it: the service lists d5, and it stays listed from then on.
    ASSERT_TRUE(spinUntil([&] { return client.count("conversation.direct_list") == 1; }));
    serveLists({conversationJson("c1"), conversationJson("c2")}, {directChatJson("d1", "u2"), directChatJson("d5", "u5")});
    client.release("conversation.list");
    client.release("conversation.direct_list");
    ASSERT_TRUE(spinUntil([&] { return !provider.isLoading(); }));
    pumpEvents();
    EXPECT_EQ(directChatIds(), (QStringList{"d1", "d5"}));
    EXPECT_EQ(provider.selectedConversationId(), "d5");

    // Once settled, a list without it (deleted on the service) takes it away as usual.
    bus.emit(DirectChatsLoadedEvent("s1", {d1}));
    pumpEvents();
    EXPECT_EQ(directChatIds(), QStringList{"d1"});
}

// A catch-up page's id set can be older than a conversation created here meanwhile (its reply was on
// the way): the new conversation stays, and a full load settles whether the service has it.
TEST_F(SyncTest, APageOlderThanAConversationAddedHereKeepsItUntilAFullLoadSettlesIt) {
    client.replyWith("conversation.create", conversationJson("c9"));
    runTask(provider.createConversation(true, "New", "s1", "me"));
    QJsonObject created = conversationJson("c8");
    created.insert("space_id", "s1");
    created.insert("conversation_id", "c8");
    push("conversation.created", created);
    pumpEvents();
    ASSERT_EQ(conversationIds(), (QStringList{"c1", "c2", "c9", "c8"}));

    client.holdReplies("conversation.list");
    sync({}, everything);
    EXPECT_EQ(conversationIds(), (QStringList{"c1", "c2", "c9", "c8"}));
    EXPECT_EQ(provider.selectedConversationId(), "c9");
    ASSERT_TRUE(spinUntil([&] { return client.count("conversation.list") == 1; }));
    // The service lists c8 but not c9 (gone meanwhile): the load's list is the truth.
    serveLists({conversationJson("c1"), conversationJson("c2"), conversationJson("c8")}, {directChatJson("d1", "u2")});
    client.release("conversation.list");
    ASSERT_TRUE(spinUntil([&] { return !provider.isLoading(); }));
    pumpEvents();
    EXPECT_EQ(conversationIds(), (QStringList{"c1", "c2", "c8"}));

    // After that load, a page without c8 removes it as usual, with no further load.
    client.clearRequests();
    sync({}, everything);
    EXPECT_EQ(conversationIds(), (QStringList{"c1", "c2"}));
    pumpEvents();
    EXPECT_EQ(client.count("conversation.list"), 0);
}

// A conversation created while a load is under way is not lost to that load's older list.
TEST_F(SyncTest, ACreationDuringALoadStaysThroughItAndAnotherLoadSettlesIt) {
    client.holdReplies("conversation.list");
    spawn(provider.loadConversations("s1", true), "test load");
    ASSERT_TRUE(spinUntil([&] { return client.count("conversation.list") == 1; }));
    client.replyWith("conversation.create", conversationJson("c9"));
    runTask(provider.createConversation(true, "New", "s1", "me"));
    EXPECT_TRUE(conversationIds().contains("c9"));
    EXPECT_EQ(provider.selectedConversationId(), "c9");

    // The load's list was read before the creation: the new conversation neither leaves the list nor
    // loses the selection meanwhile.
    serveLists({conversationJson("c1"), conversationJson("c2")}, {directChatJson("d1", "u2")});
    client.releaseOldest("conversation.list");
    ASSERT_TRUE(spinUntil([&] { return client.count("conversation.list") == 2; }));
    pumpEvents();
    EXPECT_EQ(conversationIds(), (QStringList{"c1", "c2", "c9"}));
    EXPECT_EQ(provider.selectedConversationId(), "c9");

    // The load that follows settles the list with what the service has now.
    serveLists({conversationJson("c1"), conversationJson("c9"), conversationJson("c2")}, {directChatJson("d1", "u2")});
    client.release("conversation.list");
    ASSERT_TRUE(spinUntil([&] { return !provider.isLoading(); }));
    pumpEvents();
    EXPECT_EQ(conversationIds(), (QStringList{"c1", "c9", "c2"}));
    EXPECT_EQ(provider.selectedConversationId(), "c9");
}

TEST_F(SyncTest, AnEmptySetWithEmptyListsDoesNothing) {
    ConversationsFixture f;
    f.serveLists({});
    f.load();
    QSignalSpy lists(&f.provider, &ConversationsProvider::listsChanged);
    f.bus.emit(ConversationsSyncedEvent("s1", {}, {}));
    pumpEvents();
    EXPECT_EQ(lists.count(), 0);
}

TEST(ThreadTitles, TrimAndCutAtThirtyWithoutSplittingACharacter) {
    struct Case {
        QString text;
        QString title;
    };
    const QString thirty(30, QChar(u'a'));
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");  // two UTF-16 units
    const Case cases[] = {
        {"  hello  ", "hello"},
        {"   ", "Thread"},
        {"", "Thread"},
        {thirty, thirty},
        {thirty + "b", thirty + "..."},
        // Unit 30 is the first half of an emoji: the cut goes before the whole emoji.
        {QString(29, QChar(u'a')) + emoji + "tail", QString(29, QChar(u'a')) + "..."},
        {QString(28, QChar(u'a')) + emoji + "tail", QString(28, QChar(u'a')) + emoji + "..."},
    };
    for (const Case &c : cases) EXPECT_EQ(ConversationsProvider::threadTitleFor(c.text), c.title) << c.text.toStdString();
}

TEST_F(SyncTest, AThreadIsStartedForItsAuthorAndMentionedMembersOnce) {
    client.replyWith("thread.create", {{"thread_id", "t9"}, {"space_id", "s1"}});
    ThreadRootMessage root;
    root.id = "m1";
    root.conversationId = "c1";
    root.authorId = "me";
    root.text = "  Plan for the release  ";
    root.mentions = {{"user", "me"}, {"user", "u2"}, {"user", "u2"}, {"all", ""}};
    EXPECT_EQ(runTask(provider.createThread(root)), "t9");
    const QJsonObject sent = *client.requestsOf("thread.create").last().payload;
    EXPECT_EQ(sent.value("member_ids").toArray(), (QJsonArray{"me", "u2"}));
    EXPECT_EQ(sent.value("title").toString(), "Plan for the release");
    EXPECT_EQ(sent.value("parent_conversation_id").toString(), "c1");
    EXPECT_FALSE(provider.isKnownThreadConversation("t9"));  // known once it is opened

    client.replyError("thread.create", "nope");
    EXPECT_FALSE(runTask(provider.createThread(root)).has_value());
    EXPECT_EQ(provider.createErrorText(), "nope");
    client.replyWith("thread.create", {{"title", "no id"}});
    EXPECT_FALSE(runTask(provider.createThread(root)).has_value());
    userId.reset();
    EXPECT_FALSE(runTask(provider.createThread(root)).has_value());
}

TEST_F(SyncTest, PinsUnpinsAndTitlesThroughTheServiceAndTheirFailuresAreTold) {
    QSignalSpy failures(&provider, &ConversationsProvider::threadActionFailed);
    client.replyWith("thread.pin", {{"thread_id", "t1"}, {"conversation_id", "c1"}, {"title", "Plan"}});
    EXPECT_TRUE(runTask(provider.pinThread("t1", "c1")));
    client.replyWith("thread.pin", {{"thread_id", "t2"}, {"conversation_id", "c1"}, {"title", "Other"}});
    EXPECT_TRUE(runTask(provider.pinThread("t2", "c1")));
    client.replyWith("thread.pin", {{"thread_id", "t1"}, {"conversation_id", "c1"}, {"title", "Plan"}});
    EXPECT_TRUE(runTask(provider.pinThread("t1", "c1")));
    // Pinning a pinned thread again moves it to the front without a second entry.
    QStringList order;
    for (const ThreadInfo &t : provider.getPinnedThreads("c1")) order.append(t.threadId);
    EXPECT_EQ(order, (QStringList{"t1", "t2"}));
    EXPECT_EQ(provider.conversationsModel()->data(provider.conversationsModel()->index(0), ConversationListModel::PinnedThreadsRole)
                  .toList()
                  .size(),
              2);

    // The limit text only for the service's limit; any other failure shows its own text.
    struct Case {
        const char *error;
        QString shown;
    };
    const Case cases[] = {{"pinned thread limit reached", ConversationsProvider::kPinLimitText},
                          {"permission denied", "Insufficient permissions to pin thread conversation"},
                          {"thread not found", "thread not found"}};
    for (const Case &c : cases) {
        client.replyError("thread.pin", c.error);
        EXPECT_FALSE(runTask(provider.pinThread("t3", "c1")));
        EXPECT_EQ(failures.last().at(0).toString(), c.shown) << c.error;
    }
    EXPECT_EQ(provider.getPinnedThreads("c1").size(), 2);

    client.replyError("thread.unpin", "thread not found");
    EXPECT_FALSE(runTask(provider.unpinThread("t2")));
    EXPECT_EQ(failures.last().at(0).toString(), "thread not found");
    client.replyError("thread.update_title", "title is too long");
    EXPECT_FALSE(runTask(provider.updateThreadTitle("t1", "x")));
    EXPECT_EQ(failures.last().at(0).toString(), "title is too long");

    client.replyWith("thread.update_title", {});
    EXPECT_TRUE(runTask(provider.updateThreadTitle("t1", "  New  ")));
    EXPECT_EQ(provider.getPinnedThreads("c1").first().title, "  New  ");  // as given
    EXPECT_EQ(client.requestsOf("thread.update_title").last().payload->value("title").toString(), "New");

    client.replyWith("thread.unpin", {});
    EXPECT_TRUE(runTask(provider.unpinThread("t1")));
    EXPECT_TRUE(runTask(provider.unpinThread("t2")));
    EXPECT_TRUE(provider.allPinnedThreads().isEmpty());
}

TEST_F(SyncTest, ClearingAThreadsUnreadMarkPublishesWhatIsLeft) {
    provider.updateThreadUnreadTracking("c1", "t1", 2);
    provider.updateThreadUnreadTracking("c1", "t2", 1);
    EXPECT_TRUE(provider.isKnownThreadConversation("t2"));  // an unread set is enough
    EXPECT_EQ(provider.getThreadUnreadCount("c1"), 2);
    QSignalSpy threads(&provider, &ConversationsProvider::threadsChanged);

    provider.clearPinnedThreadUnread("t1");
    pumpEvents();
    ASSERT_EQ(events.count("ThreadUnreadClearedEvent"), 1);
    EXPECT_TRUE(events.texts().last().contains("thread: t1"));
    EXPECT_EQ(provider.getThreadUnreadCount("c1"), 1);

    provider.clearPinnedThreadUnread("nowhere");  // nothing to clear: nothing published, still told
    pumpEvents();
    EXPECT_EQ(events.count("ThreadUnreadClearedEvent"), 1);
    EXPECT_EQ(threads.count(), 2);
    EXPECT_EQ(provider.getThreadUnreadCount("nope"), 0);
    EXPECT_TRUE(provider.getPinnedThreads("nope").isEmpty());
}

TEST_F(SyncTest, TheCatchUpsThreadListsReplaceTheMapsOfTheCurrentSpaceOnly) {
    ThreadInfo pinned;
    pinned.threadId = "t1";
    pinned.parentConversationId = "c1";
    ThreadInfo orphan;
    orphan.threadId = "t0";
    ThreadInfo unread = pinned;
    unread.threadId = "t3";
    unread.unreadCount = 2;
    bus.emit(PinnedThreadsLoadedEvent("s1", {pinned, orphan}, {unread, pinned}));
    pumpEvents();
    EXPECT_EQ(provider.allPinnedThreads().value("c1").size(), 1);  // the one without a parent is dropped
    EXPECT_EQ(provider.unreadThreads().value("c1"), QSet<QString>{"t3"});

    bus.emit(PinnedThreadsLoadedEvent("s2", {}, {}));
    pumpEvents();
    EXPECT_EQ(provider.allPinnedThreads().value("c1").size(), 1);
}

// A thread listing answers with the pins as they were when it was asked for: pins, unpins and
// retitles made here after that stay, earlier ones are the listing's to settle.
TEST_F(SyncTest, AThreadListingAskedBeforeTheMembersOwnPinChangesKeepsThem) {
    ThreadInfo plan;
    plan.threadId = "t1";
    plan.parentConversationId = "c1";
    plan.title = "Plan";
    ThreadInfo other = plan;
    other.threadId = "t2";
    other.title = "Other";

    struct Case {
        const char *what;
        std::function<void()> change;  // made between the request and its answer
        QList<ThreadInfo> listed;
        QStringList pinned;
        QString firstTitle;
    };
    auto pinPlan = [&] {
        client.replyWith("thread.pin", {{"thread_id", "t1"}, {"conversation_id", "c1"}, {"title", "Plan"}});
        ASSERT_TRUE(runTask(provider.pinThread("t1", "c1")));
    };
    const std::vector<Case> cases = {
        {"an own pin", pinPlan, {other}, {"t1", "t2"}, "Plan"},
        {"an own unpin", [&] {
             client.replyWith("thread.unpin", {});
             ASSERT_TRUE(runTask(provider.unpinThread("t2")));
         }, {other}, {}, {}},
        {"an own retitle", [&] {
             client.replyWith("thread.update_title", {});
             ASSERT_TRUE(runTask(provider.updateThreadTitle("t2", "Renamed")));
         }, {other}, {"t2"}, "Renamed"},
        {"another member's pin pushed meanwhile", [&] {
             push("thread.pinned", {{"thread_id", "t1"}, {"conversation_id", "c1"}, {"title", "Plan"}});
             pumpEvents();
         }, {other}, {"t1", "t2"}, "Plan"},
    };
    for (const Case &c : cases) {
        for (const bool throughTheCatchUp : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (throughTheCatchUp ? " (catch-up)" : " (load)"));
            bus.emit(PinnedThreadsLoadedEvent("s1", {other}, {}));
            pumpEvents();
            clock.advance(1s);
            const QDateTime asked = clock.now();
            if (throughTheCatchUp) {
                clock.advance(1s);
                c.change();
                bus.emit(PinnedThreadsLoadedEvent("s1", c.listed, {}, asked));
                pumpEvents();
            } else {
                // The holder's own listing after a load, answered after the change.
                client.holdReplies("thread.list");
                client.clearRequests();
                load("s1", true);
                ASSERT_TRUE(spinUntil([&] { return client.count("thread.list") == 2; }));
                c.change();
                QJsonArray listed;
                for (const ThreadInfo &t : c.listed)
                    listed.append(QJsonObject{{"thread_id", t.threadId},
                                              {"parent_conversation_id", "c1"}, {"title", t.title}});
                client.replyWith("thread.list", {{"threads", listed}});
                client.release("thread.list");
                pumpEvents();
            }
            QStringList pinned;
            for (const ThreadInfo &t : provider.getPinnedThreads("c1")) pinned.append(t.threadId);
            EXPECT_EQ(pinned, c.pinned);
            if (!pinned.isEmpty()) {
                EXPECT_EQ(provider.getPinnedThreads("c1").first().title, c.firstTitle);
            }
        }
    }

    // A change made before the listing was asked for is the listing's to settle (another member
    // unpinned it since): the listing is taken as it is.
    pinPlan();
    clock.advance(1s);
    bus.emit(PinnedThreadsLoadedEvent("s1", {other}, {}, clock.now()));
    pumpEvents();
    EXPECT_FALSE(provider.isPinnedThread("t1"));
}
