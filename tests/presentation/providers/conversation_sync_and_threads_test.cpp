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

    // A pending chat is never in the set: a page that removes anything removes it, and its selection.
    runTask(provider.openDirectChatFromMember({}, "u9", "Zed", "s1"));
    sync({}, {"d1"});
    EXPECT_FALSE(directChatIds().contains("pending:u9"));
    EXPECT_FALSE(provider.hasSelectedConversation());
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
