// The devservice's message store on its own: history pages, who may read and write, which frames a
// change pushes to whom (each viewer with their own reactions), read marks reaching the senders, the
// seeded history and the mention search.
#include "account_store.h"
#include "families/conversation_store.h"
#include "families/message_store.h"
#include "families/space_store.h"
#include "store_pushes.h"

#include "manual_clock.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::devservice;
using namespace vintorra::testing;

namespace {

// The order is kept, so comparing with an expected list checks the order of a page as well as its
// content. An entry without a numeric msg_index comes out as 0.
QList<qint64> indexesOf(const QJsonArray &messages) {
    QList<qint64> out;
    for (const QJsonValue &m : messages) out.append(m["msg_index"].toInteger());
    return out;
}

// newest..oldest
QList<qint64> span(qint64 newest, qint64 oldest) {
    // Both ends are included: span(120, 71) holds 50 indexes. If newest is below oldest the loop
    // doesn't run and the list is empty.
    QList<qint64> out;
    for (qint64 i = newest; i >= oldest; --i) out.append(i);
    return out;
}

// Account ids come from the store, so their order can't be known when a test is written. List
// equality depends on order, so expected recipients go through here first. The argument is a copy
// and the caller's list stays as it was.
QStringList sorted(QStringList ids) {
    ids.sort();
    return ids;
}

// The payload pushed to `userId` as `type`.
QJsonObject pushedTo(const QList<SpacePush> &pushes, const QString &type, const QString &userId) {
    // One change can be pushed as several frames of the same type with different payloads, so both
    // the type and the user have to match; the first match wins.
    for (const SpacePush &push : pushes)
        if (push.type == type && push.userIds.contains(userId)) return push.payload;
    // Reading fields of this empty object gives "", 0 or false. A check that expects one of those
    // can't tell a missing push by itself, so tests pair it with a check of the recipients or of a
    // non-default value.
    return {};
}

// Three accounts in one space created by `owner` (an empty channel "общий" comes with it), and a
// stranger outside it; the stores wired as the message family wires them.
class MessageStoreTest : public ::testing::Test {
protected:
    // The order of these fields matters: members are initialised as declared, and each store takes
    // references to the ones above it.
    ManualClock clock;
    AccountStore accounts{clock};
    SpaceStore spaces{accounts, clock};
    ConversationStore conversations{spaces, accounts, clock};
    MessageStore store{conversations, spaces, accounts, clock};
    // These run newUser while the fixture is being constructed, ahead of SetUp, so they have to
    // stay below `accounts`.
    QString owner = newUser("owner");
    QString alice = newUser("alice");
    QString bob = newUser("bob");
    QString stranger = newUser("stranger");
    QString space;
    QString general;

    // The callbacks have to be in place before spaces.create below, because the new space is
    // handed to the conversations through them and `general` is then read from the conversation
    // list.
    void SetUp() override {
        spaces.onSpaceAdded([this](const QString &id, const QString &user, bool demo) { conversations.spaceAdded(id, user, demo); });
        // The message store is constructed from the conversation store, so the conversations can't
        // take it in their constructor. This callback and the message source below are the links
        // in the other direction.
        conversations.onSeeded([this](const ConversationRecord &c, const QString &user) { store.seed(c, user); });
        // Both functions take the viewer because a message's JSON differs per reader, for example
        // in reacted_by_me.
        conversations.setMessageSource({[this](const QString &id, const QDateTime &after, const QString &viewer) {
                                            return store.messagesAfter(id, after, viewer);
                                        },
                                        [this](const QString &id, const QString &viewer) { return store.messageJson(id, viewer); }});
        space = spaces.create(owner, {{"name", "Team"}}).payload.value("space_id").toString();
        spaces.join(space, alice);
        spaces.join(space, bob);
        // Taking entry 0 relies on the new space having just the one channel at this point; tests
        // add their own conversations later.
        general = conversations.list(owner, {{"space_id", space}}).payload["conversations"].toArray().at(0)["conversation_id"].toString();
    }

    // std::get throws if createUser returned something other than a user, so a refused sign-up
    // stops the test here rather than leaving an empty id to confuse later checks.
    QString newUser(const char *name) {
        return std::get<DevUser *>(accounts.createUser(name, QString::fromLatin1(name) + "@example.org", "password1"))->id;
    }

    // The owner creates the channel and belongs to it without being listed:
    // privateChannel({alice}) is seen by owner and alice, but not by bob.
    QString privateChannel(QStringList memberIds) {
        return conversations
            .create(owner, {{"space_id", space}, {"name", "private"}, {"type", "channel"}, {"is_public", false},
                            {"member_ids", QJsonArray::fromStringList(memberIds)}})
            .payload.value("conversation_id")
            .toString();
    }

    // Returns the whole outcome, refused or not, for tests that look at errors or pushes. The two
    // inserts come last, so they replace the same keys in `extra`.
    SpaceOutcome send(const QString &by, const QString &conversation, const QString &text, QJsonObject extra = {}) {
        extra.insert("conversation_id", conversation);
        extra.insert("text", text);
        return store.send(by, extra);
    }
    // For messages that must be accepted; returns the new message's id. The check is EXPECT
    // because the ASSERT macros can't be used in a function that returns a value, so after a
    // refusal the test goes on with an empty id.
    QString sent(const QString &by, const QString &conversation, const QString &text, QJsonObject extra = {}) {
        const auto outcome = send(by, conversation, text, std::move(extra));
        EXPECT_FALSE(outcome.refused()) << outcome.error.toStdString();
        return outcome.payload["message"]["message_id"].toString();
    }
    // Reads `general` whatever conversation the query names. Pages of other conversations are read
    // with store.list directly.
    QJsonArray page(const QString &by, QJsonObject query) {
        query.insert("conversation_id", general);
        return store.list(by, query).payload["messages"].toArray();
    }
};

} // namespace

TEST_F(MessageStoreTest, HistoryPagesNewestFirstBeforeAfterAroundAndChangedSince) {
    QStringList ids;
    // Indexes start at 1 and rise by one, so ids.at(i) is the message with msg_index i + 1.
    for (int i = 1; i <= 120; ++i) ids.append(sent(owner, general, QStringLiteral("m%1").arg(i)));
    // Taken before the clock moves, so the edit is later than this moment and the 120 sends are
    // not. Without the advance the edit would bear the same time as the sends and updated_since
    // couldn't single it out.
    const QDateTime beforeEdit = clock.now();
    clock.advance(5s);
    // ids.at(4) is the message with msg_index 5, the extra entry in the last case below.
    ASSERT_FALSE(store.edit(owner, {{"message_id", ids.at(4)}, {"text", "edited"}}).refused());

    struct Case {
        const char *name;
        QJsonObject query;
        QList<qint64> expected;
    };
    // A page holds 50 messages, and a limit can lower that but not raise it. The before and after
    // bounds are exclusive: before 71 starts at 70, after 10 ends at 11. "After 10" gives the 50
    // nearest, 60 to 11, not the newest 50, so a reader can page forward without a gap. "Around
    // 60" is 25 newer, 60 itself and 24 older; around 1 there is nothing older, so newer ones fill
    // the page up to 50. In the last case message 5 follows the 20 new ones.
    const Case cases[] = {
        {"newest page", {}, span(120, 71)},
        {"a smaller limit", {{"limit", 10}}, span(120, 111)},
        {"a limit above the page size", {{"limit", 500}}, span(120, 71)},
        {"older than 71", {{"before_msg_index", 71}}, span(70, 21)},
        {"the oldest page", {{"before_msg_index", 10}}, span(9, 1)},
        {"after 10", {{"after_msg_index", 10}}, span(60, 11)},
        {"after the newest", {{"after_msg_index", 120}}, {}},
        {"around 60", {{"around_msg_index", 60}}, span(85, 36)},
        {"around the first", {{"around_msg_index", 1}}, span(50, 1)},
        {"after 100 or changed since", {{"after_msg_index", 100}, {"updated_since", beforeEdit.toUTC().toString(Qt::ISODateWithMs)}},
         span(120, 101) + QList<qint64>{5}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(indexesOf(page(owner, c.query)), c.expected);
    }
    // Before 6 the newest is 5, the edited message. The edit changed its text for another reader
    // too and left its index alone.
    EXPECT_EQ(page(alice, {{"before_msg_index", 6}}).at(0)["text"].toString(), "edited");
}

TEST_F(MessageStoreTest, OnlyWhoCanSeeAConversationReadsOrWritesIt) {
    // One accepted message in `general` and one in the private channel; the last check of this
    // test counts on there being no other in `general`.
    const QString message = sent(owner, general, "hello");
    const QString hidden = privateChannel({alice});
    const QString secret = sent(alice, hidden, "secret");

    struct Case {
        const char *name;
        // The calls run while the array below is being built, in the order written, so all of them
        // are over before the first outcome is checked.
        SpaceOutcome outcome;
        QString error;
    };
    // What a user can't see is answered as not found, in the same words as something that doesn't
    // exist: bob's reply to the private message gets the same error as alice's reply to "nope".
    // "forbidden" is kept for messages the user can see but didn't write. A text of blanks counts
    // as empty, and the long one is a single character over the limit.
    const Case cases[] = {
        {"a stranger sends", send(stranger, general, "hi"), "conversation not found"},
        {"a stranger lists", store.list(stranger, {{"conversation_id", general}}), "conversation not found"},
        {"a stranger reacts", store.toggleReaction(stranger, {{"message_id", message}, {"reaction_key", "fire"}}), "message not found"},
        {"a non-member sends to a private channel", send(bob, hidden, "hi"), "conversation not found"},
        {"a non-member lists a private channel", store.list(bob, {{"conversation_id", hidden}}), "conversation not found"},
        {"a non-member replies to a private message", send(bob, general, "re", {{"parent_message_id", secret}}),
         "parent message not found"},
        {"someone else edits", store.edit(alice, {{"message_id", message}, {"text", "mine now"}}), "forbidden"},
        {"someone else deletes", store.remove(alice, {{"message_id", message}}), "forbidden"},
        {"an empty message", send(alice, general, "  "), "message is empty"},
        {"a message too long", send(alice, general, QString(MessageStore::kMaxTextLength + 1, QLatin1Char('x'))),
         "message is too long"},
        {"a reply to nothing", send(alice, general, "re", {{"parent_message_id", "nope"}}), "parent message not found"},
        {"a reaction without a key", store.toggleReaction(alice, {{"message_id", message}}), "reaction_key is required"},
        {"a stranger's mention search", store.searchMentions(stranger, {{"space_id", space}, {"query", ""}}), "space not found"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.outcome.error, c.error);
        EXPECT_TRUE(c.outcome.pushes.isEmpty());
    }
    EXPECT_EQ(page(owner, {}).size(), 1);  // nothing refused was stored
}

TEST_F(MessageStoreTest, ChangesArePushedToEveryoneWhoCanSeeThemEachWithTheirOwnReactions) {
    // Bob is in the space but not in this channel, so the exact recipient lists below also prove
    // that he is told nothing.
    const QString channel = privateChannel({alice});
    const auto sentOutcome = send(owner, channel, "plan");
    EXPECT_EQ(recipientsOf(sentOutcome.pushes, "message.new"), sorted({owner, alice}));
    const QString id = sentOutcome.payload["message"]["message_id"].toString();

    // A reaction: the one who reacted sees it as theirs, the author is told of the attention.
    const auto reacted = store.toggleReaction(alice, {{"message_id", id}, {"reaction_key", "fire"}});
    // Both are told of the same reaction but with different payloads, since reacted_by_me depends
    // on who is looking.
    EXPECT_EQ(recipientsOf(reacted.pushes, "message.reaction.updated"), sorted({owner, alice}));
    EXPECT_TRUE(pushedTo(reacted.pushes, "message.reaction.updated", alice)["reactions"][0]["reacted_by_me"].toBool());
    // False is also what a missing push would give; the recipients above and the count below show
    // that the owner did get the frame.
    EXPECT_FALSE(pushedTo(reacted.pushes, "message.reaction.updated", owner)["reactions"][0]["reacted_by_me"].toBool());
    EXPECT_EQ(pushedTo(reacted.pushes, "message.reaction.updated", owner)["reactions"][0]["count"].toInt(), 1);
    EXPECT_EQ(pushedTo(reacted.pushes, "message.reaction.updated", owner)["reactions"][0]["reaction_value"].toString(), "🔥");
    // Alice isn't in this list: the one who reacts gets no unread count for it.
    EXPECT_EQ(recipientsOf(reacted.pushes, "conversation.unread_counts.updated"), QStringList{owner});
    EXPECT_TRUE(reacted.payload["reactions"][0]["reacted_by_me"].toBool());
    // Pages and the sync show each reader their own mark too.
    EXPECT_TRUE(store.list(alice, {{"conversation_id", channel}}).payload["messages"][0]["reactions"][0]["reacted_by_me"].toBool());
    EXPECT_FALSE(store.list(owner, {{"conversation_id", channel}}).payload["messages"][0]["reactions"][0]["reacted_by_me"].toBool());
    // The clock hasn't moved since the send, so a start one minute back takes the message in.
    EXPECT_TRUE(store.messagesAfter(channel, clock.now().addSecs(-60), alice).at(0)["reactions"][0]["reacted_by_me"].toBool());
    // Taken back: the key disappears.
    const auto unreacted = store.toggleReaction(alice, {{"message_id", id}, {"reaction_key", "fire"}});
    EXPECT_TRUE(pushedTo(unreacted.pushes, "message.reaction.updated", owner)["reactions"].toArray().isEmpty());

    // A reply carries what it answers and tells its author.
    const auto reply = send(alice, channel, "ok", {{"parent_message_id", id}});
    // In message.new the message is nested under "message", while the message.edited payload
    // checked further down is the message's fields themselves.
    const QJsonObject replyShown = pushedTo(reply.pushes, "message.new", owner).value("message").toObject();
    EXPECT_EQ(replyShown.value("parent_message").toObject().value("text").toString(), "plan");
    EXPECT_EQ(recipientsOf(reply.pushes, "conversation.unread_counts.updated"), QStringList{owner});

    const auto edited = store.edit(owner, {{"message_id", id}, {"text", "plan B"}});
    EXPECT_EQ(recipientsOf(edited.pushes, "message.edited"), sorted({owner, alice}));
    EXPECT_EQ(pushedTo(edited.pushes, "message.edited", alice)["text"].toString(), "plan B");

    const auto deleted = store.remove(owner, {{"message_id", id}});
    EXPECT_EQ(recipientsOf(deleted.pushes, "message.deleted"), sorted({owner, alice}));
    EXPECT_TRUE(store.remove(owner, {{"message_id", id}}).pushes.isEmpty());  // once is enough
    // Pages run newest first, so the reply is at 0 and the deleted message at 1. A deleted message
    // keeps its place in the history, marked and without its text.
    const QJsonObject shown = store.list(alice, {{"conversation_id", channel}}).payload["messages"][1].toObject();
    EXPECT_TRUE(shown["is_deleted"].toBool());
    EXPECT_TRUE(shown["text"].toString().isEmpty());
    // Deletion is final even for the author: an edit can't bring the text back.
    EXPECT_EQ(store.edit(owner, {{"message_id", id}, {"text", "back"}}).error, "forbidden");
}

TEST_F(MessageStoreTest, AThreadReplyUpdatesItsRootsSummaryAndTellsTheRootsAuthorWhereTheRootIs) {
    const QString root = sent(owner, general, "root");
    // The thread id doubles as a conversation id: messages are sent to it, listed from it and
    // marked read in it like in a channel.
    const QString thread = conversations
                               .threadCreate(owner, {{"parent_conversation_id", general}, {"root_message_id", root}, {"title", "T"}})
                               .payload.value("thread_id")
                               .toString();
    ASSERT_FALSE(thread.isEmpty());

    // The root lives in `general`, not in the thread, yet it is accepted as the parent of a
    // message sent to the thread.
    const auto reply = send(alice, thread, "in the thread", {{"parent_message_id", root}});
    ASSERT_FALSE(reply.refused()) << reply.error.toStdString();
    EXPECT_EQ(recipientsOf(reply.pushes, "conversation.unread_counts.updated"), QStringList{owner});
    // The owner's count is pushed for the conversation that holds the root, not for the thread the
    // reply went to.
    EXPECT_EQ(pushedTo(reply.pushes, "conversation.unread_counts.updated", owner)["conversation_id"].toString(), general);
    // The thread summary is part of the root message, so the update goes to all who see the root,
    // including bob, who has written nothing here.
    EXPECT_EQ(recipientsOf(reply.pushes, "message.update"), sorted({owner, alice, bob}));
    const QJsonObject summary = pushedTo(reply.pushes, "message.update", bob).value("thread").toObject();
    EXPECT_EQ(summary.value("thread_id").toString(), thread);
    EXPECT_EQ(summary.value("reply_count").toInt(), 1);
    EXPECT_EQ(summary.value("last_author_id").toString(), alice);
    EXPECT_EQ(page(bob, {}).at(0)["thread"]["reply_count"].toInt(), 1);  // and the root's page shows it
}

// Each member's thread summary counts what that member has not read: a reply leaves the others'
// counts standing and its author's at nothing, and a read mark in the thread clears only the reader's.
TEST_F(MessageStoreTest, ThreadSummariesCountEachMembersOwnUnreadReplies) {
    const QString root = sent(owner, general, "root");
    const auto created = conversations.threadCreate(owner, {{"parent_conversation_id", general}, {"root_message_id", root}, {"title", "T"}});
    const QString thread = created.payload.value("thread_id").toString();
    ASSERT_FALSE(thread.isEmpty());
    // Everyone who sees the root hears that it has a thread now.
    EXPECT_EQ(recipientsOf(created.pushes, "thread.created"), sorted({owner, alice, bob}));
    const QJsonObject announced = pushedTo(created.pushes, "thread.created", bob);
    EXPECT_EQ(announced["thread_id"].toString(), thread);
    EXPECT_EQ(announced["root_message_id"].toString(), root);
    EXPECT_EQ(announced["title"].toString(), "T");
    // The default of -1 keeps a missing push or field apart from a real count of 0, which several
    // checks below expect.
    const auto unreadFor = [](const SpaceOutcome &sent, const QString &user) {
        const QJsonObject update = pushedTo(sent.pushes, "message.update", user);
        return update["thread"]["unread_count"].toInt(-1);
    };
    const auto first = send(alice, thread, "one", {{"parent_message_id", root}});
    EXPECT_EQ(unreadFor(first, alice), 0);
    EXPECT_EQ(unreadFor(first, bob), 1);
    EXPECT_EQ(unreadFor(first, owner), 1);
    // Bob had one unread reply, and writing in the thread clears it. So he goes from 1 to 0, alice
    // from 0 to 1, and the owner, who has read nothing, from 1 to 2.
    const auto second = send(bob, thread, "two");
    EXPECT_EQ(unreadFor(second, alice), 1);
    EXPECT_EQ(unreadFor(second, bob), 0);
    EXPECT_EQ(unreadFor(second, owner), 2);

    // Both name the thread as their parent, whatever the client named.
    EXPECT_EQ(first.payload["message"]["parent_message_id"].toString(), thread);
    // The first reply named the root and the second named no parent; both end up with the thread's
    // id.
    EXPECT_EQ(second.payload["message"]["parent_message_id"].toString(), thread);

    // A thread numbers its messages by itself, so "one" is 1, "two" is 2, and this mark covers
    // both. The summaries are then read from the root's page in `general`, where alice's count
    // must still be 1.
    ASSERT_FALSE(store.markRead(owner, {{"conversation_id", thread}, {"msg_index", 2}}).refused());
    EXPECT_EQ(page(owner, {}).at(0)["thread"]["unread_count"].toInt(-1), 0);
    EXPECT_EQ(page(owner, {}).at(0)["thread"]["last_read_index"].toInt(), 2);
    EXPECT_EQ(page(alice, {}).at(0)["thread"]["unread_count"].toInt(-1), 1);

    // A reply to one of the thread's messages quotes it.
    const QString firstId = first.payload["message"]["message_id"].toString();
    // Unlike the root's id, the id of a message inside the thread is kept as the parent.
    const auto quoting = send(owner, thread, "re: one", {{"parent_message_id", firstId}});
    EXPECT_EQ(quoting.payload["message"]["parent_message_id"].toString(), firstId);
}

// A direct chat whose other person deleted their account refuses what is sent with the code the
// client knows, stores nothing and pushes nothing; the rest of the space is unaffected.
TEST_F(MessageStoreTest, ADirectMessageToADeletedAccountIsRefusedWithItsCode) {
    const QString direct = conversations
                               .create(alice, {{"space_id", space}, {"is_direct", true}, {"member_ids", QJsonArray{bob}}})
                               .payload.value("conversation_id")
                               .toString();
    ASSERT_FALSE(direct.isEmpty());
    // An accepted message first: it shows that the chat worked before the deletion, and it is the
    // single message expected at the end.
    ASSERT_FALSE(sent(alice, direct, "привет").isEmpty());
    // Sets the flag on the account's own record, leaving the rest of an account deletion out of
    // the test.
    accounts.user(bob)->deleted = true;

    const auto refused = send(alice, direct, "ты тут?");
    // The client's code and text are read from the payload here, not from the outcome's error as
    // in the tests of other refusals.
    EXPECT_EQ(refused.payload["error_code"].toString(), "RECIPIENT_DELETED");
    EXPECT_EQ(refused.payload["error"].toString(), "recipient deleted their account");
    EXPECT_FALSE(refused.payload.contains("message"));
    EXPECT_TRUE(refused.pushes.isEmpty());
    EXPECT_EQ(store.list(alice, {{"conversation_id", direct}}).payload["messages"].toArray().size(), 1);
    EXPECT_FALSE(sent(alice, general, "в общий можно").isEmpty());
}

TEST_F(MessageStoreTest, ReadsReachTheSendersOfWhatWasRead) {
    sent(owner, general, "1");
    sent(bob, general, "2");
    sent(owner, general, "3");

    // The messages have indexes 1 to 3, so this mark covers all of them: both senders are told,
    // and alice, the reader, gets the frame too.
    const auto read = store.markRead(alice, {{"conversation_id", general}, {"msg_index", 3}});
    EXPECT_EQ(recipientsOf(read.pushes, "conversation.read"), sorted({alice, bob, owner}));
    EXPECT_EQ(pushedTo(read.pushes, "conversation.read", owner)["reader_id"].toString(), alice);
    EXPECT_EQ(pushedTo(read.pushes, "conversation.read", owner)["last_read_index"].toInt(), 3);
    // Repeating a mark at the same index moves nothing, so nobody is told again.
    EXPECT_TRUE(store.markRead(alice, {{"conversation_id", general}, {"msg_index", 3}}).pushes.isEmpty());

    // Bob read his own message when he wrote it: only the newer one's sender hears of his read.
    const auto bobRead = store.markRead(bob, {{"conversation_id", general}, {"msg_index", 3}});
    EXPECT_EQ(recipientsOf(bobRead.pushes, "conversation.read"), sorted({bob, owner}));
    EXPECT_EQ(store.markRead(stranger, {{"conversation_id", general}, {"msg_index", 3}}).error, "conversation not found");
}

TEST_F(MessageStoreTest, DemoSpacesHoldALongHistoryWithRepliesThreadsMentionsAndFiles) {
    const QString demo = newUser("demo");
    // Seeding relies on the callbacks set in SetUp: the spaces pass a new space to the
    // conversations, which have the message store fill in each seeded history.
    spaces.seedDemo(demo);
    // The longest history of the demo spaces.
    QString first;
    QString channel;
    // `first` ends up as the space of the longest channel, not as the first space in the list. The
    // isEmpty test comes first so that countIn isn't asked about an empty id.
    for (const QJsonValue &s : spaces.list(demo).payload["spaces"].toArray())
        for (const QJsonValue &c : conversations.list(demo, {{"space_id", s["space_id"]}}).payload["conversations"].toArray())
            if (channel.isEmpty() || store.countIn(c["conversation_id"].toString()) > store.countIn(channel)) {
                channel = c["conversation_id"].toString();
                first = s["space_id"].toString();
            }
    ASSERT_GE(store.countIn(channel), 3000);

    QJsonArray all;
    // Without a bound the first request gives the newest page. Its last message has the lowest
    // index, and as before_msg_index is exclusive, the next page starts right below it. An empty
    // page ends the loop.
    for (std::optional<qint64> before;;) {
        QJsonObject query{{"conversation_id", channel}};
        if (before) query.insert("before_msg_index", *before);
        const QJsonArray messages = store.list(demo, query).payload["messages"].toArray();
        if (messages.isEmpty()) break;
        for (const QJsonValue &m : messages) all.append(m);
        before = messages.last()["msg_index"].toInteger();
    }
    // Equal counts show that paging to the end neither skips nor repeats messages.
    EXPECT_EQ(all.size(), store.countIn(channel));
    // These count messages, not items: each condition adds 0 or 1, so a message with three
    // reactions adds one to `reactions`.
    int replies = 0, threads = 0, mentions = 0, files = 0, reactions = 0;
    for (const QJsonValue &m : all) {
        replies += m["parent_message"].isObject();
        threads += m["thread"].isObject() && m["thread"]["reply_count"].toInt() > 0;
        mentions += !m["mention_details"].toArray().isEmpty();
        files += !m["attachments"].toArray().isEmpty();
        reactions += !m["reactions"].toArray().isEmpty();
        EXPECT_FALSE(m["author_name"].toString().isEmpty());
    }
    EXPECT_GT(replies, 100);
    EXPECT_GE(threads, 3);  // the seeded threads of this channel, their roots in it
    EXPECT_GT(mentions, 50);
    EXPECT_GT(files, 50);
    EXPECT_GT(reactions, 100);

    // A seeded thread answers with its root message.
    const QJsonArray pinned = conversations.threadList(demo, {{"space_id", first}, {"filter", "pinned"}}).payload["threads"].toArray();
    ASSERT_FALSE(pinned.isEmpty());
    const auto thread = conversations.threadGet(demo, {{"thread_id", pinned.at(0)["thread_id"].toString()}});
    EXPECT_TRUE(thread.payload["root_message"].isObject());
}

TEST_F(MessageStoreTest, SeededHistoriesRunInTimeOrderAndEveryThreadRootIsOlderThanItsReplies) {
    const QString demo = newUser("demo");
    spaces.seedDemo(demo);
    // A conversation's whole history, oldest first.
    auto history = [&](const QString &conversationId) {
        QList<QJsonObject> out;
        for (std::optional<qint64> before;;) {
            QJsonObject query{{"conversation_id", conversationId}};
            if (before) query.insert("before_msg_index", *before);
            const QJsonArray messages = store.list(demo, query).payload["messages"].toArray();
            if (messages.isEmpty()) break;
            for (const QJsonValue &m : messages) out.prepend(m.toObject());
            before = messages.last()["msg_index"].toInteger();
        }
        return out;
    };
    auto sentAt = [](const QJsonObject &m) { return QDateTime::fromString(m["sent_at"].toString(), Qt::ISODateWithMs); };

    int roots = 0;
    for (const QJsonValue &s : spaces.list(demo).payload["spaces"].toArray())
        for (const QJsonValue &c : conversations.list(demo, {{"space_id", s["space_id"]}}).payload["conversations"].toArray()) {
            const QString name = c["name"].toString();
            const QList<QJsonObject> messages = history(c["conversation_id"].toString());
            // Compares neighbours; equal times are allowed. With fewer than two messages there is
            // nothing to compare.
            for (qsizetype i = 1; i < messages.size(); ++i)
                ASSERT_LE(sentAt(messages[i - 1]), sentAt(messages[i]))
                    << name.toStdString() << ": " << messages[i]["message_id"].toString().toStdString() << " is older than the one before";
            for (const QJsonObject &m : messages) {
                if (!m["thread"].isObject()) continue;
                ++roots;
                const QList<QJsonObject> replies = history(m["thread"]["thread_id"].toString());
                // Has to stop the test, because first() below may not be called on an empty list.
                ASSERT_FALSE(replies.isEmpty());
                EXPECT_LT(sentAt(m), sentAt(replies.first())) << name.toStdString() << ": a root younger than its first reply";
                // Not the parent's newest message: the talk went on in the channel meanwhile.
                EXPECT_LT(sentAt(m), sentAt(messages.last())) << name.toStdString();
            }
        }
    // Guards the checks above as well: with no roots found, the comparisons inside the loop would
    // be skipped without a failure.
    EXPECT_GE(roots, 4 * 5);  // four seeded threads in each of the five demo spaces
}

TEST_F(MessageStoreTest, MentionSearchOffersEveryoneAndTheMembersWhoCanSeeTheConversation) {
    const QString hidden = privateChannel({alice});
    // Keeps the order in which the targets are offered, so the expected lists fix it too: "here"
    // and "all" come before the members.
    auto usernames = [](const SpaceOutcome &outcome) {
        QStringList out;
        for (const QJsonValue &t : outcome.payload["targets"].toArray()) out.append(t["name"].toString());
        return out;
    };
    // An empty query filters nothing out. Bob is missing because he can't see the private channel,
    // while alice is offered herself.
    EXPECT_EQ(usernames(store.searchMentions(alice, {{"space_id", space}, {"conversation_id", hidden}, {"query", ""}})),
              (QStringList{"here", "all", "owner", "alice"}));
    // A null conversation_id doesn't narrow the search, so bob is found here although he is
    // outside the private channel. The capital B shows that case is ignored.
    EXPECT_EQ(usernames(store.searchMentions(alice, {{"space_id", space}, {"conversation_id", QJsonValue()}, {"query", "B"}})),
              QStringList{"bob"});
    // The query filters the group targets as well: "all" matches and "here" doesn't.
    EXPECT_EQ(usernames(store.searchMentions(alice, {{"space_id", space}, {"query", "al"}})), (QStringList{"all", "alice"}));
}

// A message sent while its file was still uploading shows the file ready once it is confirmed:
// everyone who sees the message is told, and a page shows it ready from then on.
TEST_F(MessageStoreTest, AConfirmedFileTurnsItsUploadingAttachmentsReady) {
    const QString channel = privateChannel({alice});
    const QJsonObject file{{"file_id", "f-1"}, {"file_name", "a.pdf"}, {"mime_type", "application/pdf"},
                           {"file_type", "document"}, {"file_size", 3}, {"status", "uploading"}};
    const QString id = sent(owner, channel, "report", {{"attachments", QJsonArray{file}}});
    // A newer message elsewhere, so that the right one has to be found by its file and not by
    // being the latest.
    sent(owner, general, "elsewhere");
    // A file that no message carries changes nothing and pushes nothing.
    EXPECT_TRUE(store.attachmentReady("f-other").isEmpty());

    const auto pushes = store.attachmentReady("f-1");
    EXPECT_EQ(recipientsOf(pushes, "message.attachment_updated"), sorted({owner, alice}));
    const QJsonObject told = pushedTo(pushes, "message.attachment_updated", alice);
    EXPECT_EQ(told["message_id"].toString(), id);
    EXPECT_EQ(told["conversation_id"].toString(), channel);
    EXPECT_EQ(told["file_id"].toString(), "f-1");
    EXPECT_EQ(told["status"].toString(), "ready");
    EXPECT_EQ(store.list(alice, {{"conversation_id", channel}}).payload["messages"][0]["attachments"][0]["status"].toString(),
              "ready");
    EXPECT_TRUE(store.attachmentReady("f-1").isEmpty()) << "told once";
}

// An edit names the memes a message keeps by their item id alone; the stored message must still carry
// the whole meme, or it comes back with empty picture addresses.
TEST_F(MessageStoreTest, AnEditKeepsTheWholeMemeItNamesByIdAndFillsInANewOneFromTheCatalogue) {
    // The addresses contain the id, so a meme filled in from the wrong source would differ in more
    // than its item_id.
    const auto memeOf = [](const char *id) {
        const QString base = QStringLiteral("http://memes.test/") + id;
        return QJsonObject{{"type", "meme"},          {"item_id", id},       {"content_type", "gif"},
                           {"provider", "devservice"}, {"title", "Кот"},      {"original_url", base + "/original.gif"},
                           {"thumbnail_url", base + "/thumbnail.png"}, {"width", 200}, {"height", 100},
                           {"mime_type", "image/gif"}};
    };
    // Knows only gif-2, so a complete gif-1 after the edit can come only from the stored message.
    // The function holds a reference to the local memeOf and may be called only while this test
    // body runs.
    store.setMemeCatalogue([&](const QString &itemId) -> std::optional<QJsonObject> {
        if (itemId == QLatin1String("gif-2")) return memeOf("gif-2");
        return std::nullopt;
    });
    const QJsonObject file{{"file_id", "f-1"}, {"file_name", "a.pdf"}, {"mime_type", "application/pdf"},
                           {"file_type", "document"}, {"file_size", 3}, {"status", "ready"}};
    const QString id = sent(alice, general, "мем", {{"attachments", QJsonArray{memeOf("gif-1"), file}}});

    // With attachments_changed the given list replaces the old one: the file isn't named again and
    // goes, leaving the three memes.
    const auto edited = store.edit(alice, {{"conversation_id", general}, {"message_id", id}, {"text", "мемы"},
                                           {"attachments_changed", true},
                                           {"attachments", QJsonArray{QJsonObject{{"type", "meme"}, {"item_id", "gif-1"}},
                                                                      QJsonObject{{"type", "meme"}, {"item_id", "gif-2"}},
                                                                      QJsonObject{{"type", "meme"}, {"item_id", "unknown"}}}}});
    ASSERT_FALSE(edited.refused()) << edited.error.toStdString();
    const QJsonArray pushed = pushedTo(edited.pushes, "message.edited", bob)["attachments"].toArray();
    const QJsonArray stored = page(bob, {}).at(0)["attachments"].toArray();
    // The pushed frame and the stored message are checked alike, so that a reader who reloads the
    // page sees the same as one who got the push.
    for (const QJsonArray &attachments : {pushed, stored}) {
        ASSERT_EQ(attachments.size(), 3);
        EXPECT_EQ(attachments[0].toObject(), memeOf("gif-1")) << "kept as the message carried it";
        EXPECT_EQ(attachments[1].toObject(), memeOf("gif-2")) << "added in the edit, from the catalogue";
        // An id found in neither the message nor the catalogue doesn't refuse the edit; the entry
        // stays just as it was sent.
        EXPECT_EQ(attachments[2].toObject(), (QJsonObject{{"type", "meme"}, {"item_id", "unknown"}}));
    }
}
