/*
 * Feeds JSON objects to AccountDeleteResult::fromJson and checks the fields and the predicates
 * that are derived from the error code. Unreadable times and list items that are no objects are
 * dropped, while a wrong kind in the other keys tried here throws JsonTypeError. Each test builds
 * its own results, so they share no state and need no order.
 */
#include "domain/entities/account_delete_result.h"

#include "json_helpers.h"

#include <gtest/gtest.h>

using namespace vintorra;
using vintorra::testing::jsonObject;

TEST(AccountDeleteResult, ReadsTheAnswerLeniently) {
    const auto result = AccountDeleteResult::fromJson(jsonObject(R"({
        "success": false, "error": "blocked", "error_code": "OWNED_SPACES_BLOCK",
        "scheduled_for": "2026-02-01T10:00:00Z", "restore_until": "not a time",
        "blocking_spaces": [{"space_id": "s1", "name": "Team", "member_count": 12.9}, 7, "x", {}]})"));
    EXPECT_FALSE(result.success);
    ASSERT_TRUE(result.scheduledFor.has_value());
    EXPECT_EQ(result.scheduledFor->toUTC(), QDateTime(QDate(2026, 2, 1), QTime(10, 0), Qt::UTC));
    EXPECT_FALSE(result.restoreUntil.has_value());
    // Of the four items, 7 and "x" are no objects and are skipped. The empty object stays, as an
    // entry of defaults.
    ASSERT_EQ(result.blockingSpaces.size(), 2);
    // The member count 12.9 is cut to 12, not rounded to 13.
    EXPECT_EQ(result.blockingSpaces[0], (BlockingSpace{"s1", "Team", 12}));
    EXPECT_EQ(result.blockingSpaces[1], (BlockingSpace{"", "", 0}));
    EXPECT_TRUE(result.isOwnedSpacesBlock());
    EXPECT_FALSE(result.isAlreadyPending());
    EXPECT_FALSE(result.isInvalidPassword());
}

TEST(AccountDeleteResult, EmptyPayloadAndEdgeValues) {
    const auto empty = AccountDeleteResult::fromJson({});
    EXPECT_FALSE(empty.success);
    EXPECT_FALSE(empty.errorCode.has_value());
    EXPECT_TRUE(empty.blockingSpaces.isEmpty());

    // An empty code counts as none; times of another kind are ignored, not failed.
    const auto odd = AccountDeleteResult::fromJson(
        jsonObject(R"({"success": true, "error_code": "", "scheduled_for": 5, "restore_until": ""})"));
    EXPECT_TRUE(odd.success);
    EXPECT_FALSE(odd.errorCode.has_value());
    EXPECT_FALSE(odd.scheduledFor.has_value());
    EXPECT_FALSE(odd.restoreUntil.has_value());

    EXPECT_TRUE(AccountDeleteResult::fromJson(jsonObject(R"({"error_code": "ACCOUNT_PENDING_DELETION"})")).isAlreadyPending());
    EXPECT_TRUE(AccountDeleteResult::fromJson(jsonObject(R"({"error_code": "INVALID_PASSWORD"})")).isInvalidPassword());
    // Codes compare exactly.
    EXPECT_FALSE(AccountDeleteResult::fromJson(jsonObject(R"({"error_code": "invalid_password"})")).isInvalidPassword());
}

TEST(AccountDeleteResult, WrongKindsFail) {
    // Skipping covers only items that are no objects: a wrong kind inside an object item, here
    // member_count "3", fails the whole reply.
    for (const char *text : {R"({"error": 5})", R"({"success": "yes"})", R"({"blocking_spaces": {}})",
                             R"({"blocking_spaces": [{"member_count": "3"}]})", R"({"error_code": 1})"})
        EXPECT_THROW(AccountDeleteResult::fromJson(jsonObject(text)), json::JsonTypeError) << text;
}
