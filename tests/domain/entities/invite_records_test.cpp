/*
 * Checks how the records around space invites read their JSON: links, the reply to generating a
 * link, join requests, previews and join results. Expected values show where reading is lenient,
 * with defaults and skipped items, and where a value of the wrong kind throws JsonTypeError. The
 * tests share no state; each passes a small map to fromJson and compares the fields or derived
 * answers of the record.
 */
#include "core/utils/json_reader.h"
#include "domain/entities/space_invite_join_state.h"
#include "domain/entities/space_invite_link.h"
#include "domain/entities/space_invite_outcomes.h"
#include "domain/entities/space_join_request.h"

#include "json_helpers.h"

#include <gtest/gtest.h>

using namespace vintorra;
using vintorra::testing::jsonObject;

TEST(InviteRecords, LinkReading) {
    const auto link = SpaceInviteLink::fromJson(jsonObject(
        R"({"link_id": "l2", "max_uses": 10.7, "tag_ids": [1, "", "t2"], "expires_at": "not a time",
            "created_at": "2026-01-10T08:00:00Z", "status": "expired", "revoked": false})"));
    EXPECT_EQ(link.id, "l2");
    // A fraction is cut off, not refused: 10.7 gives 10. A number written as text does throw, as
    // the "10" below shows.
    EXPECT_EQ(link.maxUses, 10);
    // The number 1 becomes the text "1" and the empty entry is dropped, so three items give two.
    EXPECT_EQ(link.tagIds, (QStringList{"1", "t2"}));
    // An unreadable expiry reads as no expiry and does not fail the link.
    EXPECT_FALSE(link.expiresAt.has_value());
    ASSERT_TRUE(link.createdAt.has_value());
    EXPECT_EQ(link.createdAt->toUTC(), QDateTime(QDate(2026, 1, 10), QTime(8, 0), Qt::UTC));
    // The status alone makes the link inactive, since revoked is false and no expiry was read.
    EXPECT_FALSE(link.isActive());
    EXPECT_EQ(SpaceInviteLink::fromJson(jsonObject(R"({"id": "a", "link_id": "b"})")).id, "a");
    const auto plain = SpaceInviteLink::fromJson({});
    EXPECT_TRUE(plain.isActive());
    EXPECT_FALSE(plain.maxUses.has_value());
    EXPECT_THROW(SpaceInviteLink::fromJson(jsonObject(R"({"max_uses": "10"})")), json::JsonTypeError);
    // Holds although the source map had odd values, because the comparison starts from the already
    // cleaned record.
    EXPECT_EQ(SpaceInviteLink::fromJson(link.toJson()), link);
}

TEST(InviteRecords, GenerateResultTakesTheBestAddress) {
    struct Case {
        const char *name;
        const char *payload;
        const char *url;
        const char *shortUrl;
        const char *linkId;
    };
    const Case cases[] = {
        {"the link's own url", R"({"url": "", "link": {"id": "l", "url": "https://x/l", "short_url": "s"}})", "https://x/l", "s", "l"},
        {"the reply's url wins", R"({"url": "https://r", "link": {"id": "l", "url": "https://x/l"}})", "https://r", "", "l"},
        {"no link object", R"({"url": "https://r", "short_url": "q", "link": [1]})", "https://r", "q", ""},
    };
    for (const auto &c : cases) {
        const auto result = GenerateSpaceInviteLinkResult::fromJson(jsonObject(c.payload));
        EXPECT_EQ(result.url, c.url) << c.name;
        EXPECT_EQ(result.link.url, c.url) << c.name;
        EXPECT_EQ(result.link.shortUrl, c.shortUrl) << c.name;
        EXPECT_EQ(result.link.id, c.linkId) << c.name;
    }
}

TEST(InviteRecords, JoinRequestsPreviewsAndResults) {
    // A name of blanks counts as missing and gives the fallback label; otherwise the label is
    // trimmed.
    EXPECT_EQ(SpaceJoinRequest::fromJson(jsonObject(R"({"display_name": "   "})")).displayLabel(), "Пользователь");
    EXPECT_EQ(SpaceJoinRequest::fromJson(jsonObject(R"({"displayName": " Ann "})")).displayLabel(), "Ann");
    EXPECT_EQ(SpaceJoinRequest::fromJson(jsonObject(R"({"request_id": "r"})")).id, "r");
    const auto page = SpaceJoinRequestsPage::fromJson(jsonObject(R"({"requests": [{"id": "a"}, 3, {"id": "b"}]})"));
    // The 3 between the two objects is skipped, so the page keeps two requests.
    EXPECT_EQ(page.requests.size(), 2);
    EXPECT_EQ(page.nextCursor, "");
    EXPECT_TRUE(BulkApproveJoinRequestsResult::fromJson({}).approvedIds.isEmpty());
    EXPECT_THROW(BulkApproveJoinRequestsResult::fromJson(jsonObject(R"({"skipped": 1})")), json::JsonTypeError);

    const auto empty = SpaceInvitePreview::fromJson({});
    EXPECT_EQ(empty.status, "not_found");
    EXPECT_FALSE(empty.space.has_value());
    // A list where an object belongs reads as no space, whereas an object lacking a name gets a
    // default one.
    EXPECT_FALSE(SpaceInvitePreview::fromJson(jsonObject(R"({"status": "active", "space": []})")).space.has_value());
    const auto preview = SpaceInvitePreview::fromJson(jsonObject(R"({"status": "active", "space": {"space_id": "s"}})"));
    EXPECT_EQ(preview.space->id, "s");
    EXPECT_EQ(preview.space->name, "Пространство");

    // The text "joined" does not count as joined, while "ALREADY_MEMBER" does.
    EXPECT_FALSE(SpaceInviteJoinResult::fromJson(jsonObject(R"({"status": "joined"})")).isJoined());
    EXPECT_TRUE(SpaceInviteJoinResult::fromJson(jsonObject(R"({"status": "ALREADY_MEMBER"})")).isJoined());
    EXPECT_TRUE(SpaceInviteJoinResult::fromJson(jsonObject(R"({"status": "PENDING"})")).isPending());
    EXPECT_EQ(toString(SpaceInviteJoinState::pendingApproval), "SpaceInviteJoinState.pendingApproval");
}
