/*
 * Covers the member profile panel in two layers: conversions and formatting on the profile data
 * alone, then a provider running over the real repository and use case with a scripted client. The
 * provider tests script a "user.get" reply, open a profile built from message data, and turn the
 * event loop until the refresh has landed. What they mostly pin down is the merge: which opened
 * fields survive the reply, which ones it replaces, and in which cases no request goes out.
 */
#include "domain/events/right_panel_events.h"
#include "core/logging/api_logger.h"
#include "data/repositories/user_repository_impl.h"
#include "domain/entities/space_member.h"
#include "domain/use_cases/users/get_user_public_profile_use_case.h"
#include "presentation/providers/member_profile_provider.h"

#include "async_helpers.h"
#include "fake_websocket_client.h"
#include "manual_clock.h"

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;
using vintorra::testing::ManualClock;

namespace {

// The members are built in declaration order, and the use case and provider take the ones above
// them as arguments, so this order has to stay. Destruction runs in reverse, which takes the
// provider down before what it was built on.
struct MemberProfileProviderTest : ::testing::Test {
    QJsonObject user(const QString &id, const QString &first, bool deleted = false) {
        QJsonObject u{{"user_id", id}, {"username", "nick_" + id}, {"email", id + "@x.io"}, {"first_name", first}};
        // The key is left out instead of being sent as false, so ordinary replies also check how
        // an absent flag is read.
        if (deleted) u.insert("is_deleted", true);
        return u;
    }
    EventBus bus;
    FakeWebSocketClient client;
    ApiLogger logger{LogLevel::error};
    UserRepositoryImpl repository{client, ApiConfig{}, logger};
    GetUserPublicProfileUseCase getProfile{repository};
    ManualClock clock;
    MemberProfileProvider provider{bus, getProfile, logger, clock};
};

} // namespace

TEST(MemberProfileData, ConstructorsFollowTheirSources) {
    SpaceMember member;
    member.userId = "u1";
    member.username = "ann";
    // An empty name has to come out as an unset optional, not as an empty string. The last name
    // alone is then enough for hasFullName().
    member.firstName = "";
    member.lastName = "Lee";
    member.role = "admin";
    member.memberType = "bot";
    const auto fromMember = MemberProfileData::fromSpaceMember(member);
    EXPECT_FALSE(fromMember.firstName);
    EXPECT_EQ(fromMember.lastName, QString("Lee"));
    EXPECT_EQ(fromMember.role, QString("admin"));
    EXPECT_TRUE(fromMember.isBot);
    EXPECT_TRUE(fromMember.hasFullName());

    User deletedUser;
    deletedUser.userId = "u2";
    deletedUser.isDeleted = true;
    const auto gone = MemberProfileData::fromUser(deletedUser);
    EXPECT_TRUE(gone.isDeleted);
    EXPECT_EQ(gone.displayName, "");

    // With neither first nor last name set, the display name falls back to the username. The empty
    // time zone becomes unset, like the empty first name above.
    User plain;
    plain.userId = "u3";
    plain.username = "bob";
    plain.timezone = "";
    const auto fromUser = MemberProfileData::fromUser(plain);
    EXPECT_EQ(fromUser.displayName, "bob");
    EXPECT_FALSE(fromUser.timezone);
    EXPECT_FALSE(fromUser.hasFullName());
}

TEST(MemberProfileData, LocalTimeAndJoinDate) {
    const QDateTime now(QDate(2026, 1, 15), QTime(12, 0), Qt::UTC);
    // Moscow is three hours ahead of UTC, so 12:00 reads 15:00. An unknown zone name comes back
    // unchanged, and an empty one gives empty text.
    EXPECT_EQ(MemberProfileData::formatLocalTime("Europe/Moscow", now), "15:00");
    EXPECT_EQ(MemberProfileData::formatLocalTime("Mars/Olympus", now), "Mars/Olympus");
    EXPECT_EQ(MemberProfileData::formatLocalTime("", now), "");
    EXPECT_EQ(MemberProfileData::formatJoinDate(QDateTime(QDate(2025, 3, 7), QTime(12, 0))), "Mar 7, 2025");
}

TEST_F(MemberProfileProviderTest, RefreshKeepsTheBotFlagAndTakesDeletionFromTheReply) {
    client.replyWith("user.get", user("bot1", "Helper"));
    // The scripted reply holds no bot key, so the flag checked below can only come from the data
    // opened here.
    provider.openProfile(MemberProfileData::fromMessage("Helper", "bot1", "helper", std::nullopt, true), QString("s1"));
    // The opened data has no first name, so waiting for one proves that the reply was merged, not
    // merely that loading ended.
    ASSERT_TRUE(spinUntil([&] { return !provider.isLoading() && provider.profile()->firstName; }));
    EXPECT_TRUE(provider.profile()->isBot);
    EXPECT_EQ(provider.profile()->firstName, QString("Helper"));

    client.replyWith("user.get", user("u9", "Gone", true));
    provider.openProfile(MemberProfileData::fromMessage("Old Name", "u9", "old", std::nullopt, false), QString("s1"));
    ASSERT_TRUE(spinUntil([&] { return provider.profile()->isDeleted; }));
    EXPECT_EQ(client.requestsOf("user.get").last().payload, (QJsonObject{{"space_id", "s1"}, {"user_id", "u9"}}));
}

TEST_F(MemberProfileProviderTest, RefreshKeepsRoleAndJoinDateAndFailuresKeepTheProfile) {
    MemberProfileData opened = MemberProfileData::fromMessage("Ann", "u1", "ann", std::nullopt, false);
    opened.role = "owner";
    opened.joinedAt = QDateTime(QDate(2025, 5, 1), QTime(9, 0), Qt::UTC);
    client.replyWith("user.get", user("u1", "Anna"));
    // Holding the reply keeps the request open long enough to observe the loading state before
    // release.
    client.holdReplies("user.get");
    provider.openProfile(opened, QString("s1"));
    EXPECT_TRUE(provider.isLoading());
    client.release("user.get");
    ASSERT_TRUE(spinUntil([&] { return !provider.isLoading(); }));
    EXPECT_EQ(provider.profile()->role, QString("owner"));
    EXPECT_EQ(provider.profile()->joinedAt, opened.joinedAt);
    EXPECT_EQ(provider.profile()->displayName, "Anna");

    client.replyError("user.get", "not a member");
    // The same data is opened again, so "Ann" below shows two things: reopening replaced the
    // "Anna" left by the first refresh, and the failed request left the opened profile alone.
    provider.openProfile(opened, QString("s1"));
    ASSERT_TRUE(spinUntil([&] { return !provider.isLoading(); }));
    EXPECT_EQ(provider.profile()->displayName, "Ann");
}

TEST_F(MemberProfileProviderTest, GuestsAndMissingSpacesAreNotRefreshedAndStaleRepliesAreDropped) {
    // The guest does have a space, so it is the guest identity that holds the request back. The
    // next two openings use an ordinary user and lack the space instead, once as unset and once as
    // empty.
    provider.openProfile(MemberProfileData::fromMessage("Guest", "g_17", "guest", std::nullopt, false), QString("s1"));
    provider.openProfile(MemberProfileData::fromMessage("Ann", "u1", "ann", std::nullopt, false), std::nullopt);
    provider.openProfile(MemberProfileData::fromMessage("Ann", "u1", "ann", std::nullopt, false), QString(""));
    EXPECT_EQ(client.count("user.get"), 0);

    client.replyWith("user.get", user("u1", "Anna"));
    client.holdReplies("user.get");
    provider.openProfile(MemberProfileData::fromMessage("Ann", "u1", "ann", std::nullopt, false), QString("s1"));
    // Bob is opened without a space and sends nothing, so the one reply still to come belongs to
    // Ann and must not overwrite him.
    provider.openProfile(MemberProfileData::fromMessage("Bob", "u2", "bob", std::nullopt, false), std::nullopt);
    client.release("user.get");
    pumpEvents();
    EXPECT_EQ(provider.profile()->userId, "u2");
    EXPECT_EQ(provider.profile()->displayName, "Bob");
}

TEST_F(MemberProfileProviderTest, OtherPanelsCloseTheProfile) {
    provider.openProfile(MemberProfileData::fromMessage("Ann", "u1", "ann", std::nullopt, false), std::nullopt);
    pumpEvents();  // its own event does not close it
    EXPECT_TRUE(provider.hasProfile());
    bus.emit(RightPanelOpenedEvent(RightPanelType::thread));
    pumpEvents();
    EXPECT_FALSE(provider.hasProfile());
}
