/*
 * Checks the records around space tags and permissions: tags, their limits, the permission
 * catalogue, a user's tags, tag assignments and the activity summary, plus the text of a
 * permission failure. JSON goes in through fromJson, and the tests look at the fields, the written
 * keys, equality and, for the summary, the hash. Lists are read leniently, since odd items are
 * converted to text or skipped, but single fields of the wrong kind throw json::JsonTypeError.
 * SpacePermissions is built straight from a list of codes and answers named questions about it.
 */
#include "core/exceptions/api_exception.h"
#include "core/utils/json_reader.h"
#include "domain/entities/space_activity_summary.h"
#include "domain/entities/space_permissions.h"
#include "domain/entities/space_permissions_catalog.h"
#include "domain/entities/space_tag.h"
#include "domain/entities/space_tag_assignment.h"
#include "domain/entities/user_space_tags_data.h"

#include "json_helpers.h"

#include <gtest/gtest.h>

using namespace vintorra;
using vintorra::testing::jsonObject;

TEST(SpaceTagRecord, OnlyIdTakesDefaultsAndWritesNoEmptyOptionals) {
    const SpaceTag tag = SpaceTag::fromJson(jsonObject(R"({"id": "t1"})"));
    EXPECT_EQ(tag.name, "");
    EXPECT_TRUE(tag.permissions.isEmpty());
    EXPECT_TRUE(tag.isMentionable);
    EXPECT_FALSE(tag.isSystem);
    EXPECT_FALSE(tag.isProtected);
    const QJsonObject out = tag.toJson();
    // Color, icon and system key are left out when unset, whereas the flags and lists below are
    // written even when false or empty. A reader of the output can therefore count on the second
    // group being there.
    for (const char *absent : {"color", "icon", "system_key"}) EXPECT_FALSE(out.contains(absent)) << absent;
    for (const char *present : {"id", "name", "permissions", "is_mentionable", "is_system", "is_protected"})
        EXPECT_TRUE(out.contains(present)) << present;
}

TEST(SpaceTagRecord, CodesAreKeptAsTextAndEqualityIsById) {
    // Codes of an unexpected kind are kept as text in their original order, so 1 and true become
    // "1" and "true" instead of failing the tag.
    const SpaceTag tag = SpaceTag::fromJson(jsonObject(R"({"id": "t", "permissions": [1, "a", true], "color": "#FF0000"})"));
    EXPECT_EQ(tag.permissions, (QStringList{"1", "a", "true"}));
    EXPECT_EQ(tag.toJson().value("color").toString(), "#FF0000");
    EXPECT_EQ(tag, SpaceTag::fromJson(jsonObject(R"({"id": "t", "name": "other"})")));
    // The leniency covers the items, not the list: a bare text in place of the array is refused.
    // The same goes for the number 1 in place of a boolean.
    EXPECT_THROW(SpaceTag::fromJson(jsonObject(R"({"permissions": "a"})")), json::JsonTypeError);
    EXPECT_THROW(SpaceTag::fromJson(jsonObject(R"({"is_mentionable": 1})")), json::JsonTypeError);
}

TEST(TagLimitsRecord, NumbersAreCutAndMissingMeansNoLimit) {
    // Fractions are cut, so 20.9 allows 20 tags. The three limits not given read as 0, which
    // stands for no limit, so code that compares against a limit must test for 0 first.
    const SpaceTagLimits limits = SpaceTagLimits::fromJson(jsonObject(R"({"max_tags_per_space": 20.9})"));
    EXPECT_EQ(limits.maxTagsPerSpace, 20);
    EXPECT_EQ(limits.maxTagNameLength, 0);
    EXPECT_EQ(limits.maxPermissionsPerTag, 0);
    EXPECT_EQ(limits.maxTargetUserIdsPerRequest, 0);
    EXPECT_EQ(limits.toJson().value("max_tags_per_space").toInteger(), 20);
    EXPECT_THROW(SpaceTagLimits::fromJson(jsonObject(R"({"max_tag_name_length": "32"})")), json::JsonTypeError);
}

TEST(PermissionsCatalogRecord, SkipsNonObjectItemsAndReadsLimitsOnlyFromObjects) {
    // The text "x" among the permissions is dropped without an error, leaving one item. That item
    // omits two flags with opposite defaults: assignable to a tag unless told otherwise, but not
    // granted.
    const auto catalog = SpacePermissionsCatalog::fromJson(jsonObject(R"({
        "role": "admin", "effective_permissions": ["space:manage"], "can_manage_tags": true,
        "tag_limits": {"max_permissions_per_tag": 5},
        "permissions": ["x", {"code": "voice:moderate", "label": "L"}]})"));
    ASSERT_EQ(catalog.items.size(), 1);
    EXPECT_TRUE(catalog.items[0].assignableToTag);
    EXPECT_FALSE(catalog.items[0].granted);
    EXPECT_EQ(catalog.tagLimits.maxPermissionsPerTag, 5);
    EXPECT_TRUE(catalog.canManageTags);

    // A tag_limits value that is not an object gives the same result as no limits at all.
    const auto empty = SpacePermissionsCatalog::fromJson(jsonObject(R"({"tag_limits": 3})"));
    EXPECT_EQ(empty.tagLimits, SpaceTagLimits::none());
    EXPECT_TRUE(empty.effectivePermissions.isEmpty());
    // Skipping applies to items that are not objects. An item that is an object is read strictly,
    // so a text in granted fails the whole catalogue.
    EXPECT_THROW(SpacePermissionsCatalog::fromJson(jsonObject(R"({"permissions": [{"granted": "yes"}]})")),
                 json::JsonTypeError);
}

TEST(UserSpaceTagsRecord, KeepsCodesAndChecksTheRestOfTheReply) {
    // The number 5 in tags is passed over, but a tag object with a numeric id, as in the last
    // check, fails the read.
    const auto data = UserSpaceTagsData::fromJson(
        jsonObject(R"({"user_id": "u", "effective_permissions": ["a", 2], "can_manage_tags": true, "tags": [5, {"id": "t"}]})"));
    EXPECT_EQ(data.effectivePermissions, (QStringList{"a", "2"}));
    EXPECT_TRUE(data.canManageTags);
    EXPECT_FALSE(UserSpaceTagsData::fromJson({}).canManageTags);
    EXPECT_THROW(UserSpaceTagsData::fromJson(jsonObject(R"({"user_id": 7})")), json::JsonTypeError);
    EXPECT_THROW(UserSpaceTagsData::fromJson(jsonObject(R"({"tags": [{"id": 1}]})")), json::JsonTypeError);
}

TEST(TagAssignmentRecord, ReadsAndWrites) {
    const auto a = SpaceTagAssignment::fromJson(jsonObject(R"({"user_id": "u1", "tag_ids": ["t1", 2]})"));
    EXPECT_EQ(a.tagIds, (QStringList{"t1", "2"}));
    EXPECT_EQ(SpaceTagAssignment::fromJson(a.toJson()), a);
    EXPECT_EQ(SpaceTagAssignment::fromJson({}), (SpaceTagAssignment{"", {}}));
}

TEST(SpacePermissionsValue, NamedTestsFollowTheirCodes) {
    struct Case {
        QStringList codes;
        // A pointer to member function lets one table cover all the named tests, with the loop
        // calling whichever one the row holds.
        bool (SpacePermissions::*test)() const;
        bool expected;
    };
    // Some questions accept a code that their name does not suggest: creating a voice channel
    // follows space:create_chat, and editing a conversation is granted by either
    // space:manage_chat_access or space:rename_chat. The pin code alone does not allow editing,
    // and an empty list grants nothing.
    const Case cases[] = {
        {{"voice:moderate"}, &SpacePermissions::canModerateVoice, true},
        {{"space:create_chat"}, &SpacePermissions::canCreateVoiceChannel, true},
        {{"space:manage_chat_access"}, &SpacePermissions::canEditConversation, true},
        {{"space:rename_chat"}, &SpacePermissions::canEditConversation, true},
        {{"space:delete_chat"}, &SpacePermissions::canDeleteChat, true},
        {{"space:pin_thread"}, &SpacePermissions::canPinThread, true},
        {{"voice:manage_soundboard"}, &SpacePermissions::canManageSoundboard, true},
        {{"voice:use_soundboard"}, &SpacePermissions::canUseSoundboard, true},
        {{"space:pin_thread"}, &SpacePermissions::canEditConversation, false},
        {{}, &SpacePermissions::canUseSoundboard, false},
    };
    // The brackets around the .* expression are required, because a function call binds more
    // tightly than .* does.
    for (const auto &c : cases) EXPECT_EQ((SpacePermissions(c.codes).*c.test)(), c.expected) << c.codes.join(",").toStdString();
    EXPECT_TRUE(SpacePermissions({"space:manage"}).has("space:manage"));
    // Codes are compared with regard to case.
    EXPECT_FALSE(SpacePermissions({"space:manage"}).has("Space:Manage"));
}

TEST(PermissionFailure, InsufficientPermissionsText) {
    const auto e = PermissionException::insufficientPermissions("create", "conversation");
    EXPECT_EQ(e.message(), "Insufficient permissions to create conversation");
    EXPECT_EQ(e.code(), QString("permission_denied"));
}

TEST(ActivitySummaryRecord, WritesItsSixKeysAndHashesAllOfThem) {
    const auto s = SpaceActivitySummary::fromJson(
        jsonObject(R"({"space_id": "s1", "mention_count": 2, "active_voice_participants": 4})"));
    // All six keys are written, though the input held three.
    EXPECT_EQ(s.toJson().size(), 6);
    EXPECT_EQ(SpaceActivitySummary::fromJson(s.toJson()), s);
    // Equal records must have equal hashes, or a hash container could not find them again.
    // Changing one count from 4 to 5 below must in turn show up in the hash.
    EXPECT_EQ(qHash(s), qHash(SpaceActivitySummary::fromJson(s.toJson())));
    SpaceActivitySummary other = s;
    other.activeVoiceParticipants = 5;
    EXPECT_NE(qHash(s), qHash(other));
    EXPECT_THROW(SpaceActivitySummary::fromJson(jsonObject(R"({"unread_count": "3"})")), json::JsonTypeError);
}
