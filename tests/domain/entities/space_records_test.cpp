/*
 * Checks how Space, SpaceLimits and SpaceMember are read from JSON, written back and compared. The
 * tests turn short JSON texts into objects with jsonObject, pass them to fromJson and look at the
 * fields, at toJson or at the text form. Missing keys give defaults, while a value of the wrong
 * kind throws json::JsonTypeError, with a lenient exception for some nested objects. Tables of
 * cases print their input on failure, so the row at fault can be found.
 */
#include "core/utils/json_reader.h"
#include "domain/entities/space.h"
#include "domain/entities/space_limits.h"
#include "domain/entities/space_member.h"

#include "json_helpers.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace vintorra;
using vintorra::testing::jsonObject;

TEST(SpaceRecord, EmptyObjectTakesTheDefaults) {
    // A record without created_at is stamped with the time of reading. The exact value can't be
    // known, so the test brackets it with one second of slack on both sides.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    const Space space = Space::fromJson({});
    EXPECT_EQ(space.spaceId, "");
    EXPECT_EQ(space.name, "Unnamed Space");
    EXPECT_EQ(space.spaceType, "private");
    EXPECT_EQ(space.slug, "");
    EXPECT_EQ(space.description, "");
    EXPECT_EQ(space.ownerId, "");
    EXPECT_TRUE(space.allowInviteLinks);
    EXPECT_FALSE(space.limits.has_value());
    EXPECT_FALSE(space.hasAvatar());
    EXPECT_GE(space.createdAt, before);
    EXPECT_LE(space.createdAt, QDateTime::currentDateTime().addSecs(1));
}

TEST(SpaceRecord, ReadsEveryFieldAndWritesItBack) {
    // Two oddities are planted here: avatar_urls has no small entry, and allowed_mime_types holds
    // the number 7 among its texts. Neither may fail the read.
    const Space space = Space::fromJson(jsonObject(R"({
        "space_id": "s1", "name": "Team", "slug": "team_1", "description": "d", "owner_id": "u1",
        "created_at": "2025-03-01T10:00:00Z", "space_type": "public", "avatar_url": "http://a/full.png",
        "avatar_urls": {"large": "L", "medium": "M"}, "allow_invite_links": false,
        "limits": {"chat_file_max_size": 1048576, "allowed_mime_types": ["image/png", 7]}})"));
    EXPECT_EQ(space.spaceId, "s1");
    EXPECT_EQ(space.avatarUrls.small, "");
    EXPECT_EQ(space.avatarUrls.medium, "M");
    EXPECT_EQ(space.createdAt.toUTC(), QDateTime(QDate(2025, 3, 1), QTime(10, 0), Qt::UTC));
    ASSERT_TRUE(space.limits.has_value());
    // List items that are not text are converted rather than refused, so 7 arrives as "7".
    EXPECT_EQ(space.limits->allowedMimeTypes, (QStringList{"image/png", "7"}));

    const QJsonObject out = space.toJson();
    EXPECT_EQ(out.value("space_type").toString(), "public");
    EXPECT_FALSE(out.value("allow_invite_links").toBool());
    EXPECT_EQ(out.value("avatar_urls").toObject().value("small").toString(), "");
    EXPECT_TRUE(out.contains("limits"));
    // Absent limits leave no key behind, so that reading the output again still gives no limits
    // instead of an empty set of them.
    EXPECT_FALSE(Space::fromJson({}).toJson().contains("limits"));
    // What is written reads back as the same record.
    EXPECT_TRUE(Space::fromJson(out).isSameSnapshot(space));
    // isSameSnapshot does not look at the creation time, so the round trip of that field needs its
    // own check.
    EXPECT_EQ(Space::fromJson(out).createdAt, space.createdAt);
}

TEST(SpaceRecord, WrongKindsFailAndBrokenNestedObjectsReadAsAbsent) {
    // The last three rows show that strictness also applies inside nested objects: once
    // avatar_urls or limits is an object, a wrong kind in it fails the whole read.
    const char *failing[] = {
        R"({"space_id": 5})",
        R"({"name": true})",
        R"({"allow_invite_links": "yes"})",
        R"({"avatar_urls": {"large": 1}})",
        R"({"limits": {"chat_file_max_size": "big"}})",
        R"({"limits": {"allowed_mime_types": "image/png"}})",
    };
    for (const char *text : failing) EXPECT_THROW(Space::fromJson(jsonObject(text)), json::JsonTypeError) << text;

    // Here the nested values themselves are not objects, an array and a text, and they read as if
    // the keys were missing. A null name likewise takes the default.
    const Space lenient = Space::fromJson(jsonObject(R"({"limits": [1], "avatar_urls": "x", "name": null})"));
    EXPECT_FALSE(lenient.limits.has_value());
    EXPECT_EQ(lenient.avatarUrls, AvatarUrls{});
    EXPECT_EQ(lenient.name, "Unnamed Space");
}

TEST(SpaceRecord, SnapshotIgnoresCreationTimeAndLimitsOnly) {
    // The base has a fixed creation time in 2025. Rows below without created_at get the time of
    // reading, so they differ from it in that field too, and the comparison has to overlook this.
    const Space base = Space::fromJson(jsonObject(R"({"space_id": "s1", "name": "A", "created_at": "2025-01-01T00:00:00Z"})"));
    struct Case {
        const char *changed;
        bool same;
    };
    const Case cases[] = {
        {R"({"space_id": "s1", "name": "A", "created_at": "2026-01-01T00:00:00Z"})", true},
        {R"({"space_id": "s1", "name": "A", "limits": {"storage_quota": 5}})", true},
        {R"({"space_id": "s1", "name": "A", "avatar_urls": {"small": "s"}})", false},
        {R"({"space_id": "s1", "name": "B"})", false},
        {R"({"space_id": "s1", "name": "A", "allow_invite_links": false})", false},
        {R"({"space_id": "s1", "name": "A", "space_type": "public"})", false},
        {R"({"space_id": "s2", "name": "A"})", false},
    };
    for (const auto &c : cases) EXPECT_EQ(base.isSameSnapshot(Space::fromJson(jsonObject(c.changed))), c.same) << c.changed;
}

TEST(SpaceRecord, EqualityIsByIdAndCopyChangesOnlyItsFields) {
    // Same id, different names: operator== sees one space, whereas isSameSnapshot would report a
    // change. Code that must notice a rename can't rely on ==.
    Space a = Space::fromJson(jsonObject(R"({"space_id": "s1", "name": "A"})"));
    Space b = Space::fromJson(jsonObject(R"({"space_id": "s1", "name": "B"})"));
    EXPECT_EQ(a, b);
    // Only the fields named in the initialiser are replaced; the name and avatar carry over from
    // the source record.
    const Space copy = a.copyWith({.allowInviteLinks = false});
    EXPECT_FALSE(copy.allowInviteLinks);
    EXPECT_EQ(copy.name, "A");
    EXPECT_EQ(copy.avatarUrl, a.avatarUrl);
    EXPECT_TRUE(a.copyWith({.avatarUrl = QString("x")}).hasAvatar());
    EXPECT_EQ(a.toString(), "Space(spaceId: s1, name: A)");
}

TEST(SpaceLimitsRecord, AttachmentCountKeysAndFractions) {
    struct Case {
        const char *text;
        std::optional<qint64> count;
    };
    // The count can arrive under three keys. With 10 and 3 given, chat_attachment_max_count wins
    // over chat_max_attachments, and a null there lets the 3 or 2 of the older-style key through.
    // Fractions are cut, not rounded: 7.9 gives 7. With no key at all the count stays unset, which
    // differs from zero.
    const Case cases[] = {
        {R"({"chat_attachment_max_count": 10, "chat_max_attachments": 3})", 10},
        {R"({"chat_max_attachments": 3})", 3},
        {R"({"chat_attachments_max_count": 4, "chat_max_attachments": 3})", 4},
        {R"({"chat_attachment_max_count": 7.9})", 7},
        {R"({"chat_attachment_max_count": null, "chat_max_attachments": 2})", 2},
        {R"({})", std::nullopt},
    };
    for (const auto &c : cases) EXPECT_EQ(SpaceLimits::fromJson(jsonObject(c.text)).chatAttachmentMaxCount, c.count) << c.text;

    // Reading accepts the alternative key, but writing uses chat_attachment_max_count alone. A
    // limit that was not given is left out, while allowed_mime_types is written as an array even
    // when nothing was read for it.
    const QJsonObject written = SpaceLimits::fromJson(jsonObject(R"({"chat_max_attachments": 3, "storage_usage": 2.5})")).toJson();
    EXPECT_EQ(written.value("chat_attachment_max_count").toInteger(), 3);
    EXPECT_FALSE(written.contains("chat_max_attachments"));
    EXPECT_FALSE(written.contains("avatar_max_size"));
    EXPECT_EQ(written.value("storage_usage").toInteger(), 2);
    EXPECT_TRUE(written.value("allowed_mime_types").isArray());
}

TEST(SpaceMemberRecord, DefaultsAndDisplayName) {
    const SpaceMember empty = SpaceMember::fromJson({});
    EXPECT_EQ(empty.username, "Unknown");
    EXPECT_EQ(empty.role, "member");
    EXPECT_EQ(empty.memberType, "user");
    EXPECT_EQ(empty.displayName(), "Unknown");

    struct Case {
        const char *text;
        const char *displayName;
        bool fullName;
    };
    // The order of choice is display_name, then first and last name, then username. A display name
    // is used with its blanks untouched. A single name part stands without a joining blank and is
    // enough for hasFullName, which is false when there is just a username.
    const Case cases[] = {
        {R"({"display_name": "  Spaced  ", "first_name": "A"})", "  Spaced  ", true},
        {R"({"first_name": "Anna", "username": "anna"})", "Anna", true},
        {R"({"last_name": "Ivanova", "username": "anna"})", "Ivanova", true},
        {R"({"first_name": "Anna", "last_name": "Ivanova"})", "Anna Ivanova", true},
        {R"({"username": "anna"})", "anna", false},
    };
    for (const auto &c : cases) {
        const SpaceMember m = SpaceMember::fromJson(jsonObject(c.text));
        EXPECT_EQ(m.displayName(), c.displayName) << c.text;
        EXPECT_EQ(m.hasFullName(), c.fullName) << c.text;
    }
}

TEST(SpaceMemberRecord, MemberTypeKindsAndRoundTrip) {
    EXPECT_EQ(SpaceMember::fromJson(jsonObject(R"({"member_type": ""})")).memberType, "user");
    EXPECT_TRUE(SpaceMember::fromJson(jsonObject(R"({"member_type": "bot"})")).isBot());
    // The comparison with "bot" is exact, so a capital letter makes the member a non-bot.
    EXPECT_FALSE(SpaceMember::fromJson(jsonObject(R"({"member_type": "Bot"})")).isBot());
    EXPECT_THROW(SpaceMember::fromJson(jsonObject(R"({"user_id": 12})")), json::JsonTypeError);
    EXPECT_THROW(SpaceMember::fromJson(jsonObject(R"({"avatar_url": {}})")), json::JsonTypeError);

    // The join time is given here as an object with seconds rather than as a text, and both the
    // reading and the round trip below must keep that instant.
    const SpaceMember m = SpaceMember::fromJson(jsonObject(R"({"user_id": "u1", "display_name": "D", "joined_at": {"seconds": 1700000000}})"));
    const QJsonObject out = m.toJson();
    // The record is written in full: ten keys come out although three went in.
    EXPECT_EQ(out.size(), 10);
    EXPECT_EQ(out.value("display_name").toString(), "D");
    EXPECT_EQ(SpaceMember::fromJson(out).joinedAt.toSecsSinceEpoch(), 1700000000);
    EXPECT_EQ(m.toString(), "SpaceMember(userId: u1, username: Unknown, role: member)");
    // The other record has a different username and no display name, yet counts as equal because
    // user_id matches.
    EXPECT_EQ(m, SpaceMember::fromJson(jsonObject(R"({"user_id": "u1", "username": "other"})")));
}
