// The devservice's conversation store on its own: who sees what, who may change what, which frames a
// change pushes to whom, the incremental sync's pages and the thread pins.
#include "account_store.h"
#include "families/conversation_store.h"
#include "families/space_store.h"
#include "store_pushes.h"

#include "manual_clock.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::devservice;
using namespace vintorra::testing;

namespace {

// Keeps one entry per record in the array's order, and a record without the key adds an empty
// string, so comparing the result with a list also checks length and order.
QStringList valuesOf(const QJsonArray &records, const char *key) {
    QStringList out;
    for (const QJsonValue &record : records) out.append(record.toObject().value(QLatin1String(key)).toString());
    return out;
}

// Push types in the order the store produced them, duplicates included.
QStringList typesOf(const QList<SpacePush> &pushes) {
    QStringList out;
    for (const SpacePush &push : pushes) out.append(push.type);
    return out;
}

// Account ids come from the account store, so their order isn't known here; expected recipients
// are sorted before they are compared with what recipientsOf gives. The list is taken by value, so
// the caller's copy keeps its order.
QStringList sortedIds(QStringList ids) {
    ids.sort();
    return ids;
}

// Three accounts in one space created by `owner` (an empty channel "общий" comes with it), and a
// stranger outside it; the demo spaces are seeded where a test asks for them.
class ConversationStoreTest : public ::testing::Test {
protected:
    // Declaration order matters from here to `stranger`: each store is built from the ones above
    // it, and the user ids are filled by newUser, which needs `accounts` to exist already.
    ManualClock clock;
    AccountStore accounts{clock};
    SpaceStore spaces{accounts, clock};
    ConversationStore store{spaces, accounts, clock};
    QString owner = newUser("owner");
    QString alice = newUser("alice");
    QString bob = newUser("bob");
    QString stranger = newUser("stranger");
    QString space;

    void SetUp() override {
        // Registered before the space is created, because this callback is how the conversation
        // store hears of a space; hooked up after create, it would miss this one.
        spaces.onSpaceAdded([this](const QString &id, const QString &user, bool demo) { store.spaceAdded(id, user, demo); });
        space = spaces.create(owner, {{"name", "Team"}}).payload.value("space_id").toString();
        spaces.join(space, alice);
        spaces.join(space, bob);
    }

    // Runs while the fixture is still being constructed, so it may touch only `accounts`. If the
    // account is refused, std::get throws std::bad_variant_access and the test fails here instead
    // of going on with an empty id.
    QString newUser(const char *name) {
        return std::get<DevUser *>(accounts.createUser(name, QString::fromLatin1(name) + "@example.org", "password1"))->id;
    }

    // An empty spaceId means the fixture's own space. A payload without "conversations" reads as
    // an empty array, so tests that expect a refusal call store.list and look at its error
    // instead.
    QJsonArray listed(const QString &user, const QString &spaceId = {}) {
        return store.list(user, {{"space_id", spaceId.isEmpty() ? space : spaceId}}).payload.value("conversations").toArray();
    }
    QStringList namesSeenBy(const QString &user) { return valuesOf(listed(user), "name"); }

    // Creates a channel in the fixture's space and returns its id. A refusal is reported with
    // EXPECT because gtest's ASSERT macros can't be used in a function that returns a value.
    QString createChannel(const QString &by, const QString &name, bool isPublic, QStringList memberIds = {},
                          QStringList tagIds = {}) {
        const auto outcome = store.create(by, {{"space_id", space},
                                               {"name", name},
                                               {"type", "channel"},
                                               {"is_public", isPublic},
                                               {"member_ids", QJsonArray::fromStringList(memberIds)},
                                               {"tag_ids", QJsonArray::fromStringList(tagIds)}});
        EXPECT_FALSE(outcome.refused()) << outcome.error.toStdString();
        return outcome.payload.value("conversation_id").toString();
    }

    // Makes a new tag as the space's owner and gives it to one user, so a test can grant a
    // permission or tag-based access without touching anyone else. The counter keeps names apart
    // within a test: "Crew 1", then "Crew 2".
    QString newTagFor(const QString &user, QStringList permissions = {}) {
        const QJsonObject given{{"name", QStringLiteral("Crew %1").arg(++m_tags)},
                                {"permissions", QJsonArray::fromStringList(permissions)}};
        const QString tag = spaces.manageTag(owner, {{"space_id", space}, {"action", "CREATE"}, {"tag", given}})
                                .payload.value("tag")
                                .toObject()
                                .value("id")
                                .toString();
        EXPECT_FALSE(tag.isEmpty());
        spaces.manageTag(owner, {{"space_id", space}, {"action", "ADD_MEMBER"}, {"tag", QJsonObject{{"id", tag}}},
                                 {"target_user_ids", QJsonArray{user}}});
        return tag;
    }

    // gtest builds a new fixture for each test, so the numbering starts again at 1 every time.
    int m_tags = 0;

    // Returns the id the store answers with, whether the thread is new or was already there for
    // this root message.
    QString startThread(const QString &by, const QString &parent, const QString &root, const QString &title = "T") {
        return store.threadCreate(by, {{"parent_conversation_id", parent}, {"root_message_id", root}, {"title", title}})
            .payload.value("thread_id")
            .toString();
    }
};

} // namespace

TEST_F(ConversationStoreTest, DemoSpacesHoldChannelsVoiceChannelsDirectChatsAndPinnedThreads) {
    // A user of its own, outside the fixture's space, so the first space in its list is a demo
    // one.
    const QString demo = newUser("demo");
    spaces.seedDemo(demo);
    const QString first = spaces.list(demo).payload.value("spaces").toArray().at(0).toObject().value("space_id").toString();

    const QJsonArray conversations = listed(demo, first);
    const QStringList names = valuesOf(conversations, "name");
    EXPECT_TRUE(names.contains("общий"));
    EXPECT_TRUE(names.contains("ядро-команды"));  // private, with the demo user
    EXPECT_FALSE(names.contains("совет"));         // private, without
    // valuesOf keeps duplicates, so counting "voice" among the types counts the voice channels.
    EXPECT_EQ(valuesOf(conversations, "type").count("voice"), 2);

    const QJsonArray chats = store.directList(demo, {{"space_id", first}}).payload.value("chats").toArray();
    ASSERT_EQ(chats.size(), 3);
    // The companion is the other person in the chat, worked out for the reader, so it must never
    // be the demo user.
    const QJsonObject companion = chats.at(0).toObject().value("companion").toObject();
    EXPECT_FALSE(companion.value("id").toString().isEmpty());
    EXPECT_NE(companion.value("id").toString(), demo);
    EXPECT_FALSE(companion.value("nickname").toString().isEmpty());

    const QJsonArray pinned =
        store.threadList(demo, {{"space_id", first}, {"filter", "pinned"}}).payload.value("threads").toArray();
    EXPECT_EQ(pinned.size(), 2);
    // One entry per pinned thread: both hang off the same channel, so its name appears twice.
    EXPECT_EQ(valuesOf(pinned, "parent_conversation_name"), QStringList({"общий", "общий"}));

    // Someone outside the space gets the same error as for a space that doesn't exist, not a
    // permission error.
    EXPECT_EQ(store.list(stranger, {{"space_id", first}}).error, "space not found");
}

TEST_F(ConversationStoreTest, PrivateConversationsAreSeenByTheirMembersAndTagHoldersAndThreadsFollowTheirParent) {
    // Bob's only way into "by-tag" is this tag; he is not named as a member of either private
    // channel.
    const QString tag = newTagFor(bob);
    const QString byMember = createChannel(owner, "by-member", false, {alice});
    const QString byTag = createChannel(owner, "by-tag", false, {}, {tag});
    const QString open = createChannel(alice, "open", true);
    const QString thread = startThread(owner, byMember, "m1");

    // The thread is private through its parent "by-member": alice may see it because she is a
    // member there, and bob may not although he is in the space. "open" is public, but only within
    // the space, so the stranger is refused.
    struct Case {
        QString conversation;
        QString user;
        bool sees;
    } cases[] = {{byMember, owner, true}, {byMember, alice, true}, {byMember, bob, false},
                 {byTag, bob, true},      {byTag, alice, false},   {open, bob, true},
                 {open, stranger, false}, {thread, alice, true},   {thread, bob, false}};
    for (const Case &c : cases)
        EXPECT_EQ(store.canAccess(c.conversation, c.user), c.sees) << c.conversation.toStdString() << " " << c.user.toStdString();

    // The list follows creation order with the space's first channel in front. "by-member" is left
    // out for bob, and the thread isn't listed among the conversations.
    EXPECT_EQ(namesSeenBy(bob), QStringList({"общий", "by-tag", "open"}));
    // Tag holders count as members: the owner who created the channel, plus bob through the tag,
    // make 2.
    EXPECT_EQ(store.members(owner, {{"conversation_id", byTag}}).payload.value("members").toArray().size(), 2);
}

TEST_F(ConversationStoreTest, CreationIsCheckedAndAnnouncedToEveryoneWhoCanSeeIt) {
    // Each payload breaks one rule, so the error shows which check answered.
    struct Refusal {
        const char *what;
        QJsonObject payload;
        QString error;
    } refusals[] = {
        {"blank name", {{"space_id", space}, {"name", "  "}, {"type", "channel"}}, "name is required"},
        {"foreign tag", {{"space_id", space}, {"name", "x"}, {"tag_ids", QJsonArray{"tag-x"}}},
         "tag does not belong to the specified space"},
        {"outsider", {{"space_id", space}, {"name", "x"}, {"member_ids", QJsonArray{stranger}}}, "member is not in this space"},
        {"two peers", {{"space_id", space}, {"is_direct", true}, {"member_ids", QJsonArray{alice, bob}}},
         "direct conversation requires exactly one peer"},
        {"other space", {{"space_id", "space-none"}, {"name", "x"}}, "space not found"},
    };
    for (const Refusal &r : refusals) EXPECT_EQ(store.create(owner, r.payload).error, r.error) << r.what;

    // The creator becomes a member without being listed in member_ids, so owner and alice are
    // told. Bob is in the space but can't see the channel, and gets nothing.
    const auto privateOne = store.create(owner, {{"space_id", space}, {"name", "p"}, {"type", "channel"},
                                                 {"is_public", false}, {"member_ids", QJsonArray{alice}}});
    EXPECT_EQ(recipientsOf(privateOne.pushes, "conversation.created"), sortedIds({alice, owner}));

    // The caller's own id in member_ids isn't counted as a peer: alice naming {alice, bob} leaves
    // one peer, while the owner naming the same two above was refused.
    const auto direct = store.create(alice, {{"space_id", space}, {"is_direct", true}, {"member_ids", QJsonArray{alice, bob}}});
    EXPECT_TRUE(direct.payload.value("is_direct").toBool());
    EXPECT_EQ(recipientsOf(direct.pushes, "conversation.created"), sortedIds({alice, bob}));
    // Asking again answers the same chat and announces nothing.
    const auto again = store.create(bob, {{"space_id", space}, {"is_direct", true}, {"member_ids", QJsonArray{alice}}});
    // A direct chat is found by its pair of people, whichever of them asks and whichever is named.
    EXPECT_EQ(again.payload.value("conversation_id"), direct.payload.value("conversation_id"));
    EXPECT_TRUE(again.pushes.isEmpty());
    const QJsonArray bobsChats = store.directList(bob, {{"space_id", space}}).payload.value("chats").toArray();
    ASSERT_EQ(bobsChats.size(), 1);
    EXPECT_EQ(bobsChats.at(0).toObject().value("companion").toObject().value("id").toString(), alice);
}

TEST_F(ConversationStoreTest, RenameDeleteAndPinNeedTheirPermissionUnlessTheCallerCreatedIt) {
    // Alice is an ordinary member of the space, so what she may do to this channel comes from
    // having created it.
    const QString channel = createChannel(alice, "alices", true);
    const QString thread = startThread(alice, channel, "m1");

    // Bob can see the public channel, but seeing it gives no right to change it.
    EXPECT_EQ(store.update(bob, {{"conversation_id", channel}, {"new_name", "x"}}).error, "permission denied");
    EXPECT_EQ(store.remove(bob, {{"conversation_id", channel}}).error, "permission denied");
    EXPECT_EQ(store.threadPin(bob, {{"thread_id", thread}, {"conversation_id", channel}}).error, "permission denied");

    // The tag grants renaming and pinning only. The same two calls that were refused above now
    // pass, which ties the refusals to the missing permissions.
    newTagFor(bob, {"space:rename_chat", "space:pin_thread"});
    // The surrounding spaces are trimmed before the name is stored and answered.
    const auto renamed = store.update(bob, {{"conversation_id", channel}, {"new_name", "  bobs  "}});
    ASSERT_FALSE(renamed.refused());
    EXPECT_EQ(renamed.payload.value("name").toString(), "bobs");
    EXPECT_EQ(recipientsOf(renamed.pushes, "conversation.updated"), sortedIds({alice, bob, owner}));
    EXPECT_FALSE(store.threadPin(bob, {{"thread_id", thread}, {"conversation_id", channel}}).refused());

    const auto removed = store.remove(alice, {{"conversation_id", channel}});
    ASSERT_FALSE(removed.refused());
    // The channel goes with its thread.
    EXPECT_EQ(removed.payload.value("deleted_conversations").toArray().size(), 2);
    EXPECT_EQ(recipientsOf(removed.pushes, "conversation.deleted"), sortedIds({alice, bob, owner}));
    EXPECT_EQ(store.find(thread), nullptr);
}

TEST_F(ConversationStoreTest, AccessChangesAnnounceTheConversationToWhoeverGainsOrLosesIt) {
    const QString channel = createChannel(owner, "p", false, {alice});
    // Only bob's view changes, so only he is told, and as "created", since for him the
    // conversation is new. Alice and the owner already had it.
    const auto added = store.manageAccess(owner, {{"conversation_id", channel}, {"action", "ADD"},
                                                  {"subject_type", "user"}, {"subject_id", bob}});
    ASSERT_FALSE(added.refused());
    EXPECT_EQ(recipientsOf(added.pushes, "conversation.created"), QStringList{bob});

    // The mirror case: for alice the conversation disappears, so she gets "deleted" although it
    // still exists for the others.
    const auto removed = store.manageAccess(owner, {{"conversation_id", channel}, {"action", "REMOVE"},
                                                    {"subject_type", "user"}, {"subject_id", alice}});
    EXPECT_EQ(recipientsOf(removed.pushes, "conversation.deleted"), QStringList{alice});
    EXPECT_FALSE(store.canAccess(channel, alice));

    // Bob is a member by now, yet membership alone doesn't let him change who has access.
    EXPECT_EQ(store.manageAccess(bob, {{"conversation_id", channel}, {"action", "ADD"}, {"subject_type", "user"},
                                       {"subject_id", alice}})
                  .error,
              "permission denied");
    // Action names are case-sensitive: "ADD" worked above and "add" is refused, even for the
    // owner.
    EXPECT_EQ(store.manageAccess(owner, {{"conversation_id", channel}, {"action", "add"}, {"subject_type", "user"},
                                         {"subject_id", alice}})
                  .error,
              "invalid action");
}

TEST_F(ConversationStoreTest, SyncPagesTheChangesSinceAWatermarkAndListsEveryIdStillThere) {
    // Milliseconds are kept because a watermark cut to whole seconds could fall before the
    // creation of the space's first channel, which would then turn up as a change.
    const QString since = clock.now().toUTC().toString(Qt::ISODateWithMs);
    // Time moves before and after each creation, so every channel has its own moment later than
    // the watermark. With equal times, the page borders below would not be settled.
    clock.advance(1s);
    QStringList made;
    for (int i = 0; i < 5; ++i) {
        made.append(createChannel(owner, QStringLiteral("c%1").arg(i), true));
        clock.advance(1s);
    }
    // takeLast also drops c4 from `made`, leaving c0 to c3 as the channels the sync should report.
    store.remove(owner, {{"conversation_id", made.takeLast()}});

    // Four channels changed since the watermark and the limit is 3, so this page holds c0 to c2
    // and has_more is set. The space's first channel is as old as the watermark and isn't
    // reported.
    auto page = store.sync(alice, {{"space_id", space}, {"updated_since", since}, {"limit", 3}});
    ASSERT_FALSE(page.refused());
    EXPECT_EQ(valuesOf(page.payload.value("conversations").toArray(), "conversation_id"), made.mid(0, 3));
    EXPECT_TRUE(page.payload.value("has_more").toBool());
    // Every id the reader can see, and nothing deleted.
    EXPECT_EQ(page.payload.value("all_conversation_ids").toArray().size(), 5);

    // The first page's sync_timestamp serves as the next watermark: it must lie at the last
    // conversation delivered, not at the current time, or c3 would be skipped.
    page = store.sync(alice, {{"space_id", space}, {"updated_since", page.payload.value("sync_timestamp")}, {"limit", 3}});
    EXPECT_EQ(valuesOf(page.payload.value("conversations").toArray(), "conversation_id"), made.mid(3));
    EXPECT_FALSE(page.payload.value("has_more").toBool());
    EXPECT_EQ(page.payload.value("conversations").toArray().at(0).toObject().value("metadata").toObject().value("name"), "c3");

    // Eight days back is too old for an incremental sync; the store refuses it instead of
    // answering with a page.
    const QString weekAgo = clock.now().addDays(-8).toUTC().toString(Qt::ISODate);
    EXPECT_EQ(store.sync(alice, {{"space_id", space}, {"updated_since", weekAgo}}).error, "stale_sync");
}

TEST_F(ConversationStoreTest, ThreadsArePinnedUpToThreePerConversationAndRenamedByTheirStarter) {
    const QString channel = createChannel(owner, "c", true);
    QStringList threads;
    // Four threads, one more than may be pinned at once.
    for (int i = 0; i < 4; ++i) threads.append(startThread(owner, channel, QStringLiteral("root-%1").arg(i)));
    // One thread per root message: starting it again answers the same thread.
    EXPECT_EQ(startThread(alice, channel, "root-0"), threads.at(0));

    // A null title falls back to "Thread". The answer names the parent in parent_id and carries no
    // conversation_id.
    const QJsonObject created =
        store.threadCreate(owner, {{"parent_conversation_id", channel}, {"root_message_id", "root-9"}, {"title", QJsonValue()}})
            .payload;
    EXPECT_EQ(created.value("space_id").toString(), space);
    EXPECT_EQ(created.value("parent_id").toString(), channel);
    EXPECT_EQ(created.value("name").toString(), "Thread");
    EXPECT_FALSE(created.contains("conversation_id"));

    for (int i = 0; i < 3; ++i) {
        const auto pin = store.threadPin(owner, {{"thread_id", threads.at(i)}, {"conversation_id", channel}});
        ASSERT_FALSE(pin.refused());
        EXPECT_EQ(recipientsOf(pin.pushes, "thread.pinned"), sortedIds({alice, bob, owner}));
    }
    EXPECT_EQ(store.threadPin(owner, {{"thread_id", threads.at(3)}, {"conversation_id", channel}}).error,
              "pinned thread limit reached");
    // Pinning a pinned thread again is no fourth pin.
    EXPECT_FALSE(store.threadPin(owner, {{"thread_id", threads.at(0)}, {"conversation_id", channel}}).refused());
    // Unpinning frees a place: threads 0, 1 and 2 were pinned, 1 goes, and thread 3, refused a
    // moment ago, now fits as the third.
    EXPECT_EQ(typesOf(store.threadUnpin(owner, {{"thread_id", threads.at(1)}}).pushes), QStringList{"thread.unpinned"});
    EXPECT_FALSE(store.threadPin(owner, {{"thread_id", threads.at(3)}, {"conversation_id", channel}}).refused());

    // Alice's earlier call for "root-0" only got the existing thread back, so its starter is still
    // the owner and she may not rename it.
    EXPECT_EQ(store.threadUpdateTitle(alice, {{"thread_id", threads.at(0)}, {"title", "x"}}).error, "permission denied");
    // The title is trimmed before it is checked, so spaces alone count as no title.
    EXPECT_EQ(store.threadUpdateTitle(owner, {{"thread_id", threads.at(0)}, {"title", "   "}}).error, "title is required");
    const auto titled = store.threadUpdateTitle(owner, {{"thread_id", threads.at(0)}, {"title", " New "}});
    EXPECT_EQ(titled.pushes.at(0).payload.value("title").toString(), "New");
}

TEST_F(ConversationStoreTest, MessagesMoveEachReadersCountersAndReadsNeverGoBack) {
    const QString channel = createChannel(owner, "c", true);
    // Three messages by the owner: the first mentions nobody, the second names alice, and the
    // third mentions everyone. addMessage returns the message's index, which counts from 1.
    store.addMessage(channel, owner);
    store.addMessage(channel, owner, {alice});
    const qint64 third = store.addMessage(channel, owner, {}, true);
    EXPECT_EQ(third, 3);

    // Lists the conversations afresh on each call, so the counters are the current ones as that
    // user would receive them.
    auto countsOf = [&](const QString &user) {
        for (const QJsonValue &c : listed(user))
            if (c.toObject().value("conversation_id").toString() == channel) return c.toObject();
        return QJsonObject();
    };
    EXPECT_EQ(countsOf(alice).value("unread_count").toInt(), 3);
    // Alice is counted for the second message and for the third; bob only for the third.
    EXPECT_EQ(countsOf(alice).value("mention_count").toInt(), 2);
    EXPECT_EQ(countsOf(bob).value("mention_count").toInt(), 1);
    EXPECT_EQ(countsOf(owner).value("unread_count").toInt(), 0);  // the author read what they wrote

    // Reading up to index 2 of 3 leaves one unread. The push goes to the reader alone, since
    // nobody else's counters move.
    const auto read = store.markRead(alice, channel, 2);
    EXPECT_EQ(recipientsOf(read.pushes, "conversation.read"), QStringList{alice});
    // An index below the one already read changes nothing and pushes nothing, so a late request
    // can't bring messages back as unread.
    EXPECT_TRUE(store.markRead(alice, channel, 1).pushes.isEmpty());
    EXPECT_EQ(countsOf(alice).value("unread_count").toInt(), 1);
    // An index past the end is cut to the last message: 99 becomes 3, and the remaining mention is
    // cleared with it.
    store.markRead(alice, channel, 99);
    EXPECT_EQ(countsOf(alice).value("last_read_index").toInt(), 3);
    EXPECT_EQ(countsOf(alice).value("mention_count").toInt(), 0);

    // The cursor points at the earliest message waiting for attention, not the latest noted: 30
    // comes first, then 12, and the cursor reads 12.
    store.noteAttention(channel, owner, ConversationStore::Attention::reaction, 30, true);
    store.noteAttention(channel, owner, ConversationStore::Attention::reply, 12, true);
    EXPECT_EQ(countsOf(owner).value("attention_cursor_msg_index").toInt(), 12);
    // Seeing the conversation clears replies and reactions together, and a cursor of 0 means
    // nothing is waiting.
    const auto seen = store.attentionSeen(owner, {{"conversation_id", channel}});
    EXPECT_EQ(seen.pushes.at(0).payload.value("reply_count").toInt(), 0);
    EXPECT_EQ(countsOf(owner).value("attention_cursor_msg_index").toInt(), 0);
}
