/*
 * Exercises the space store directly, without a server or sockets: each call names the acting user
 * and takes a JSON request, and its outcome carries a payload, an error text and the pushes to
 * announce. The fixture seeds one demo account's spaces and keeps the ids of three in which that
 * account is owner, administrator and plain member. The tests read through these roles, try what
 * each may change, then check both the stored state and who is told of it. Seeding has to come
 * first, since the space ids are picked by their position in the list.
 */
#include "account_store.h"
#include "families/space_store.h"

#include "manual_clock.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::devservice;
using namespace vintorra::testing;

namespace {

// Keeps the order and any duplicates, which the uniqueness checks depend on. A record without the
// key adds an empty string instead of being skipped.
QStringList idsOf(const QJsonArray &records, const char *key) {
    QStringList out;
    for (const QJsonValue &record : records) out.append(record.toObject().value(QLatin1String(key)).toString());
    return out;
}

// The demo user's seeded spaces, and two more accounts that belong to none of them.
class SpaceStoreTest : public ::testing::Test {
protected:
    // The order of these members matters: accounts holds the clock, store is built from both, and
    // the user ids below need accounts to exist already.
    ManualClock clock;
    AccountStore accounts{clock};
    SpaceStore store{accounts, clock};
    // createUser returns a variant, and std::get throws if it holds anything but a user, so a
    // failed registration ends the test at once.
    QString demo = std::get<DevUser *>(accounts.createUser("demo", "demo@vintorra.local", "password1"))->id;
    QString stranger = std::get<DevUser *>(accounts.createUser("stranger", "s@example.org", "password1"))->id;
    QString friendly = std::get<DevUser *>(accounts.createUser("friendly", "f@example.org", "password1"))->id;
    QString own;      // owned by demo
    QString managed;  // demo is an administrator
    QString joined;   // demo is an ordinary member, with 1,400 others

    void SetUp() override {
        // The positions 0, 1 and 2 stand for the owned, administered and joined space in all tests
        // here, so a change in the seeding order breaks them. A failed assertion in SetUp keeps
        // the test body from running with empty ids.
        store.seedDemo(demo);
        const QJsonArray spaces = store.list(demo).payload.value("spaces").toArray();
        ASSERT_GE(spaces.size(), 3);
        own = spaces.at(0).toObject().value("space_id").toString();
        managed = spaces.at(1).toObject().value("space_id").toString();
        joined = spaces.at(2).toObject().value("space_id").toString();
        ASSERT_EQ(spaces.at(0).toObject().value("owner_id").toString(), demo);
    }

    // A refused request has no role in its payload and so gives an empty string, which matches
    // none of the expected roles.
    QString roleOf(const QString &user, const QString &space) {
        return store.catalog(user, {{"space_id", space}}).payload.value("role").toString();
    }
    // The asker must belong to the space, because an outsider is refused and the list would come
    // back empty. Without an asker demo is used, so spaces that demo is not in need one passed
    // explicitly.
    QStringList codesOf(const QString &user, const QString &space, const QString &asker = {}) {
        const QJsonArray codes = store.userSpaceTags(asker.isEmpty() ? demo : asker, {{"space_id", space}, {"user_id", user}})
                                     .payload.value("effective_permissions")
                                     .toArray();
        QStringList out;
        for (const QJsonValue &code : codes) out.append(code.toString());
        return out;
    }
    // The comparison is exact, letter case included. An unknown name gives an empty id, which
    // callers check before relying on it.
    QString tagNamed(const QString &space, const QString &name) {
        for (const QJsonValue &tag : store.tags(demo, {{"space_id", space}}).payload.value("tags").toArray())
            if (tag.toObject().value("name").toString() == name) return tag.toObject().value("id").toString();
        return {};
    }
};

} // namespace

TEST_F(SpaceStoreTest, DemoSpacesGiveTheSelectorAndPagingSomethingToShow) {
    EXPECT_EQ(roleOf(demo, own), "owner");
    EXPECT_EQ(roleOf(demo, managed), "admin");
    EXPECT_EQ(roleOf(demo, joined), "member");
    EXPECT_TRUE(store.list(stranger).payload.value("spaces").toArray().isEmpty());

    // Every seeded space has a count of some kind for the badges, except the quiet ones.
    const QJsonArray activity = store.activitySummary(demo).payload.value("spaces").toArray();
    ASSERT_EQ(activity.size(), store.list(demo).payload.value("spaces").toArray().size());
    EXPECT_EQ(activity.at(0).toObject().value("mention_count").toInt(), 2);
    EXPECT_GT(activity.at(2).toObject().value("unread_count").toInt(), 99);

    // Paging the big space by the last user id visits every member once; the last page is short.
    QStringList seen;
    QString after;
    int pages = 0;
    // The increment runs only after a full page, because the break skips it, so pages counts full
    // pages. With 1,401 members there are 14 full pages and a last one of 1, and 1401 / 100 is 14.
    // An exact 1,400 ends on an empty page with the same count.
    for (;; ++pages) {
        QJsonObject request{{"space_id", joined}, {"limit", 100}};
        if (!after.isEmpty()) request.insert("after_user_id", after);
        const QJsonArray page = store.members(demo, request).payload.value("members").toArray();
        seen += idsOf(page, "user_id");
        if (page.size() < 100) break;
        // Reached only after a full page, so seen cannot be empty here. The cursor has to move on
        // each round, or the same page would return and the loop would never end.
        after = seen.last();
    }
    EXPECT_GE(seen.size(), 1400);
    // A set drops duplicates, so equal sizes mean that no member appeared on two pages.
    EXPECT_EQ(QSet<QString>(seen.cbegin(), seen.cend()).size(), seen.size());
    EXPECT_TRUE(seen.contains(demo));
    EXPECT_EQ(pages, seen.size() / 100);
}

// The largest space seeded at another size keeps the other spaces as they were, and its people stay
// unique, so paging and search work on it as on the default one.
TEST_F(SpaceStoreTest, TheLargestSpaceCanBeSeededLarger) {
    // A separate clock, account store and space store are needed because SetUp has already seeded
    // the fixture's store at the default size, which serves as the baseline here.
    ManualClock otherClock;
    AccountStore otherAccounts{otherClock};
    SpaceStore large{otherAccounts, otherClock};
    const QString user = std::get<DevUser *>(otherAccounts.createUser("demo", "demo@vintorra.local", "password1"))->id;
    // The size is set before seeding so that the spaces are built with it.
    large.setLargeSpaceSize(5000);
    large.seedDemo(user);
    const QJsonArray spaces = large.list(user).payload.value("spaces").toArray();
    const QJsonArray usual = store.list(demo).payload.value("spaces").toArray();
    ASSERT_EQ(spaces.size(), usual.size());
    for (qsizetype i = 0; i < spaces.size(); ++i) {
        const qsizetype count = large.memberIdsOf(spaces.at(i).toObject().value("space_id").toString()).size();
        const qsizetype before = store.memberIdsOf(usual.at(i).toObject().value("space_id").toString()).size();
        // Position 2 is the joined space, the only one the setting may enlarge. The rest must
        // match the default store's member counts exactly.
        if (i == 2) {
            EXPECT_GE(count, 5000);
        } else {
            EXPECT_EQ(count, before) << i;
        }
    }
    const QStringList ids = large.memberIdsOf(spaces.at(2).toObject().value("space_id").toString());
    EXPECT_EQ(QSet<QString>(ids.cbegin(), ids.cend()).size(), ids.size());
    const QJsonArray found =
        large.members(user, {{"space_id", spaces.at(2).toObject().value("space_id")}, {"limit", 100}, {"search_query", "anna"}})
            .payload.value("members")
            .toArray();
    EXPECT_FALSE(found.isEmpty());
}

TEST_F(SpaceStoreTest, MemberSearchAndLookupById) {
    const QJsonArray all = store.members(demo, {{"space_id", joined}, {"limit", 500}}).payload.value("members").toArray();
    const QJsonObject someone = all.at(7).toObject();
    const QString last = someone.value("last_name").toString();
    // An empty last name would make the checks below meaningless, since every string contains the
    // empty string. This also catches a list with fewer than eight members, where at(7) gives an
    // empty object.
    ASSERT_FALSE(last.isEmpty());

    // The search ignores letter case and surrounding blanks and matches any part of a name.
    const QJsonArray found =
        store.members(demo, {{"space_id", joined}, {"limit", 500}, {"search_query", "  " + last.toUpper() + " "}})
            .payload.value("members")
            .toArray();
    // Finding the person the name was taken from proves that the padded, upper-case query matched.
    // It also keeps the loop below from passing merely because nothing was found.
    EXPECT_TRUE(idsOf(found, "user_id").contains(someone.value("user_id").toString()));
    for (const QJsonValue &member : found) {
        const QJsonObject m = member.toObject();
        EXPECT_TRUE(m.value("last_name").toString().contains(last, Qt::CaseInsensitive) ||
                    m.value("first_name").toString().contains(last, Qt::CaseInsensitive) ||
                    m.value("username").toString().contains(last, Qt::CaseInsensitive));
    }
    EXPECT_TRUE(store.members(demo, {{"space_id", joined}, {"search_query", "no such person"}})
                    .payload.value("members").toArray().isEmpty());

    // Lookup by id returns members only, accounts included with their profile.
    const QJsonArray byId =
        store.members(demo, {{"space_id", own}, {"limit", 500}, {"filter_user_ids", QJsonArray{demo, stranger}}})
            .payload.value("members")
            .toArray();
    // Two ids were asked for, but stranger is not in the space and is left out silently: the
    // request is not refused, it just returns one record.
    ASSERT_EQ(byId.size(), 1);
    EXPECT_EQ(byId.at(0).toObject().value("username").toString(), "demo");
    EXPECT_EQ(byId.at(0).toObject().value("role").toString(), "owner");
}

TEST_F(SpaceStoreTest, RefusalsFollowMembershipAndRole) {
    const QString ownerTag = tagNamed(own, QString::fromUtf8("Владелец"));
    const QString moderators = tagNamed(own, QString::fromUtf8("Модераторы"));
    // Both spaces have a tag of this name, each with its own id. That lets a case below offer a
    // tag that exists but belongs elsewhere.
    const QString otherSpaceTag = tagNamed(managed, QString::fromUtf8("Модераторы"));
    ASSERT_FALSE(ownerTag.isEmpty());
    ASSERT_FALSE(moderators.isEmpty());
    // Returns just the error text, which the table compares. Targets are left out of the request
    // when empty, so only the ADD_MEMBER case sends them.
    auto manage = [&](const QString &user, const QString &space, const QString &action, QJsonObject tag,
                      QJsonArray targets = {}) {
        QJsonObject payload{{"space_id", space}, {"action", action}, {"tag", tag}};
        if (!targets.isEmpty()) payload.insert("target_user_ids", targets);
        return store.manageTag(user, payload).error;
    };
    struct Case {
        const char *what;
        QString error;
        const char *expected;
    };
    // All the calls run in order while the array is built, before any comparison, and share one
    // store. An outsider is told "space not found" even though the space exists, while a member
    // whose role is too low gets "permission denied".
    const Case cases[] = {
        {"an outsider reads members", store.members(stranger, {{"space_id", own}}).error, "space not found"},
        {"an outsider reads tags", store.tags(stranger, {{"space_id", own}}).error, "space not found"},
        {"an outsider asks a member's rights",
         store.userSpaceTags(stranger, {{"space_id", own}, {"user_id", demo}}).error, "space not found"},
        {"a member renames the space", store.update(demo, {{"space_id", joined}, {"name", "Mine"}}).error, "permission denied"},
        {"an admin changes the picture", store.update(demo, {{"space_id", managed}, {"avatar_file_id", ""}}).error,
         "permission denied"},
        {"a slug with capitals", store.update(demo, {{"space_id", own}, {"slug", "Bad Slug"}}).error, "invalid slug format"},
        {"a slug of another space", store.update(demo, {{"space_id", own}, {"slug", "oss_hub"}}).error, "slug already exists"},
        {"a picture that was never uploaded", store.update(demo, {{"space_id", own}, {"avatar_file_id", "nope"}}).error,
         "file not found"},
        {"a blank new space", store.create(demo, {{"name", "   "}}).error, "name is required"},
        {"a member creates a tag", manage(demo, joined, "CREATE", {{"name", "x"}}), "permission denied"},
        {"an unknown action", manage(demo, own, "RENAME", {{"id", moderators}}), "invalid action"},
        {"a tag name taken in another case", manage(demo, own, "CREATE", {{"name", QString::fromUtf8("модераторы")}}),
         "tag with this name already exists"},
        {"a bad colour", manage(demo, own, "CREATE", {{"name", "x"}, {"color", "#12345"}}), "invalid tag color"},
        {"a tag of another space", manage(demo, own, "DELETE", {{"id", otherSpaceTag}}),
         "tag does not belong to the specified space"},
        {"a protected tag deleted", manage(demo, own, "DELETE", {{"id", ownerTag}}), "permission denied"},
        {"an outsider given a tag", manage(demo, own, "ADD_MEMBER", {{"id", moderators}}, {stranger}),
         "target user is not a member of this space"},
    };
    for (const Case &c : cases) EXPECT_EQ(c.error, QString::fromLatin1(c.expected)) << c.what;

    // A refused update changed nothing, not even the fields that were fine.
    ASSERT_TRUE(store.update(demo, {{"space_id", own}, {"name", "Renamed"}, {"slug", "Bad Slug"}}).refused());
    EXPECT_EQ(store.list(demo).payload.value("spaces").toArray().at(0).toObject().value("name").toString(), "Vintorra");
}

TEST_F(SpaceStoreTest, CreatedSpaceBelongsToItsCreatorAndIsAnnouncedToThemOnly) {
    // The blanks around the name are deliberate: the stored name is trimmed, and the slug is its
    // Latin transliteration in lower case with an underscore between the words.
    const SpaceOutcome created = store.create(friendly, {{"name", QString::fromUtf8(" Новая команда ")}, {"description", ""}});
    ASSERT_FALSE(created.refused()) << created.error.toStdString();
    const QString id = created.payload.value("space_id").toString();
    EXPECT_FALSE(id.isEmpty());
    EXPECT_EQ(created.payload.value("name").toString(), QString::fromUtf8("Новая команда"));
    EXPECT_EQ(created.payload.value("slug").toString(), "novaya_komanda");
    ASSERT_EQ(created.pushes.size(), 1);
    EXPECT_EQ(created.pushes.at(0).type, "space.created");
    EXPECT_EQ(created.pushes.at(0).userIds, QStringList{friendly});

    // friendly belonged to no space before, so the list must hold exactly the new one.
    EXPECT_EQ(idsOf(store.list(friendly).payload.value("spaces").toArray(), "space_id"), QStringList{id});
    EXPECT_EQ(roleOf(friendly, id), "owner");
    // friendly has to be the asker, since demo is not a member and is refused just below. An owner
    // holds the complete set of codes, in the order permissionCodes gives them.
    EXPECT_EQ(codesOf(friendly, id, friendly), SpaceStore::permissionCodes());
    EXPECT_TRUE(store.members(demo, {{"space_id", id}}).refused());

    // A second space of the same name gets a slug of its own.
    EXPECT_EQ(store.create(demo, {{"name", QString::fromUtf8("Новая команда")}}).payload.value("slug").toString(),
              "novaya_komanda_2");
}

TEST_F(SpaceStoreTest, TagsGrantRightsAndEveryChangeIsAnnounced) {
    const QString moderators = tagNamed(own, QString::fromUtf8("Модераторы"));
    QString target;
    for (const QJsonValue &member : store.members(demo, {{"space_id", own}, {"limit", 500}}).payload.value("members").toArray()) {
        const QString id = member.toObject().value("user_id").toString();
        // The target must be a plain member who lacks this right, otherwise finding it after the
        // tag is added would prove nothing.
        if (member.toObject().value("role").toString() == "member" && !codesOf(id, own).contains("space:rename_chat")) {
            target = id;
            break;
        }
    }
    ASSERT_FALSE(target.isEmpty());
    // Taken before the tag is added, so that the comparison after the deletion shows the rights
    // went back to exactly what they were.
    const QStringList before = codesOf(target, own);

    const SpaceOutcome added = store.manageTag(
        demo, {{"space_id", own}, {"action", "ADD_MEMBER"}, {"tag", QJsonObject{{"id", moderators}}},
               {"target_user_ids", QJsonArray{target}}});
    ASSERT_FALSE(added.refused()) << added.error.toStdString();
    EXPECT_TRUE(codesOf(target, own).contains("space:rename_chat"));
    ASSERT_EQ(added.pushes.size(), 1);
    EXPECT_EQ(added.pushes.at(0).type, "space.tags.updated");
    EXPECT_EQ(added.pushes.at(0).payload.value("space_id").toString(), own);
    EXPECT_TRUE(added.pushes.at(0).userIds.contains(demo));

    // Deleting the tag must also withdraw it from those who had it. No REMOVE step comes first, so
    // the rights and the assignments below have to change through the deletion alone.
    ASSERT_FALSE(store.manageTag(demo, {{"space_id", own}, {"action", "DELETE"}, {"tag", QJsonObject{{"id", moderators}}}})
                     .refused());
    EXPECT_EQ(codesOf(target, own), before);
    const QJsonArray assignments =
        store.assignments(demo, {{"space_id", own}, {"member_user_ids", QJsonArray{target}}}).payload.value("assignments").toArray();
    for (const QJsonValue &a : assignments) EXPECT_FALSE(a.toObject().value("tag_ids").toArray().contains(moderators));
}

TEST_F(SpaceStoreTest, UpdatesReachEveryMemberWithAnAccount) {
    // demo is an administrator here, not the owner: name and description are open to that role,
    // though changing the picture is refused. The description comes back without its surrounding
    // blanks.
    const SpaceOutcome updated =
        store.update(demo, {{"space_id", managed}, {"name", QString::fromUtf8("Контур")}, {"description", "  new  "}});
    ASSERT_FALSE(updated.refused()) << updated.error.toStdString();
    EXPECT_EQ(updated.payload.value("space").toObject().value("description").toString(), "new");
    ASSERT_EQ(updated.pushes.size(), 1);
    EXPECT_EQ(updated.pushes.at(0).type, "space.updated");
    // The comparison is exact, so it also proves that stranger and friendly, who have accounts but
    // are not members, are not told.
    EXPECT_EQ(updated.pushes.at(0).userIds, QStringList{demo});  // the crowd has no connections
}
