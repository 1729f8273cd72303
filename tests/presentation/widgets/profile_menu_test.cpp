/*
 * Checks the signed-in user's menu and the opening of other people's profiles, with fakes in place
 * of sign-out, links, calls and chats. A session change on the auth port reaches the menu model,
 * and a selection leaves it as a signal or through a callback. A tap on a person is resolved to
 * profile data, which a real provider then holds for display. The fakes write their arguments into
 * string lists, so a test compares a whole call at once. The fixtures' callbacks read fixture
 * fields when they are called, so a test may change those fields after building the object under
 * test.
 */
#include "core/logging/api_logger.h"
#include "data/repositories/user_repository_impl.h"
#include "domain/use_cases/users/get_user_public_profile_use_case.h"
#include "presentation/providers/member_profile_provider.h"
#include "presentation/widgets/profile/member_profile_actions.h"
#include "presentation/widgets/profile/member_profile_opener.h"
#include "presentation/widgets/profile/profile_menu_model.h"

#include "async_helpers.h"
#include "fake_auth_port.h"
#include "fake_websocket_client.h"
#include "manual_clock.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// Used both as the session's user and as oneself in the opener tests, so "me" and "Ann Lee" must
// stay in step with the expectations there.
User signedInUser() {
    User user;
    user.userId = "me";
    user.username = "ann";
    user.firstName = "Ann";
    user.lastName = "Lee";
    user.avatarUrl = "https://cdn.example/a.png";
    // The first of the three is the large picture, which the tests read back as l.png.
    user.avatarUrls = AvatarUrls{"https://cdn.example/l.png", "https://cdn.example/m.png", "https://cdn.example/s.png"};
    return user;
}

struct ProfileMenuTest : ::testing::Test {
    // The callbacks capture the fixture, so a model must not outlive it. Models are locals of the
    // test bodies and are gone before the fixture is destroyed.
    ProfileMenuModel::Dependencies deps() {
        return {auth,
                [this]() -> QCoro::Task<> {
                    // A plain lambda that returns done(), not a coroutine itself, so no suspended
                    // coroutine depends on the lambda's capture.
                    signOuts.append("cascade");
                    return done();
                },
                QUrl("https://t.me/support"), [this](const QUrl &url) {
                    // Recorded before the result is returned, so an attempt that fails is still
                    // visible in the list.
                    opened.append(url.toString());
                    return canOpen;
                }};
    }
    static QCoro::Task<> done() { co_return; }

    FakeAuthPort auth;
    QStringList signOuts;
    QStringList opened;
    bool canOpen = true;
};

} // namespace

TEST_F(ProfileMenuTest, TheStripAppearsWithTheUserAndFollowsTheirChanges) {
    ProfileMenuModel model(deps());
    EXPECT_FALSE(model.hasUser());
    EXPECT_EQ(model.displayName(), "");

    QSignalSpy changed(&model, &ProfileMenuModel::changed);
    auth.setSession("authenticated", signedInUser());
    // At least one signal: how many a single session change causes is left open.
    EXPECT_GE(changed.size(), 1);
    EXPECT_TRUE(model.hasUser());
    EXPECT_EQ(model.displayName(), "Ann Lee");
    EXPECT_EQ(model.userId(), "me");
    EXPECT_EQ(model.largeAvatarUrl(), "https://cdn.example/l.png");

    // The session status stays the same and only the user differs, so the model has to react to
    // the user and not just to signing in or out.
    User renamed = signedInUser();
    renamed.firstName = "Anna";
    // The plain avatarUrl is still set, yet the large picture becomes empty: the model does not
    // fall back from one to the other.
    renamed.avatarUrls.reset();
    auth.setSession("authenticated", renamed);
    EXPECT_EQ(model.displayName(), "Anna Lee");
    EXPECT_EQ(model.largeAvatarUrl(), "");

    auth.setSession("unauthenticated", std::nullopt);
    EXPECT_FALSE(model.hasUser());
}

TEST_F(ProfileMenuTest, EntriesInOrderAndWhatEachSelectionDoes) {
    QStringList values;
    // Turns the entries into one list, with a dash for each divider, so that one comparison covers
    // both the order and the places of the dividers.
    for (const QVariant &entry : ProfileMenuModel::entries()) {
        const QVariantMap row = entry.toMap();
        values.append(row.value("divider").toBool() ? QStringLiteral("—") : row.value("value").toString());
        if (row.value("value") == "logout") { EXPECT_TRUE(row.value("danger").toBool()); }
    }
    EXPECT_EQ(values, QStringList({"profile", "security", "appearance", "notifications", "updates", "debug_logs", "support", "—", "logout",
                                   "—", "close"}));

    struct Case {
        const char *value;
        const char *page;
        int updateChecks;
        int signOutQuestions;
        int supportOpened;
    };
    // Holds a row for each selectable entry of the list above. An empty page means that no page
    // may be requested, and the counts make sure an entry has its own effect and none of the
    // others.
    const Case cases[] = {
        {"profile", "EditProfileScreen", 0, 0, 0},
        {"security", "SecurityScreen", 0, 0, 0},
        {"appearance", "AppearanceSettingsScreen", 0, 0, 0},
        {"debug_logs", "DebugLogsScreen", 0, 0, 0},
        {"updates", "", 1, 0, 0},
        {"logout", "", 0, 1, 0},
        {"support", "", 0, 0, 1},
        {"close", "", 0, 0, 0},
        {"notifications", "NotificationSettingsScreen", 0, 0, 0},
    };
    for (const Case &c : cases) {
        // A new model and new spies start every row at zero. The list of opened links belongs to
        // the fixture and has to be emptied by hand.
        ProfileMenuModel model(deps());
        opened.clear();
        QSignalSpy pages(&model, &ProfileMenuModel::pageRequested);
        QSignalSpy updates(&model, &ProfileMenuModel::updateCheckRequested);
        QSignalSpy question(&model, &ProfileMenuModel::signOutConfirmationRequested);
        model.select(c.value);
        // The page name is the first argument of the first signal. Without a signal this gives a
        // null QString, which compares equal to the empty text in the table.
        EXPECT_EQ(pages.isEmpty() ? QString() : pages.first().first().toString(), c.page) << c.value;
        EXPECT_EQ(updates.size(), c.updateChecks) << c.value;
        EXPECT_EQ(question.size(), c.signOutQuestions) << c.value;
        EXPECT_EQ(opened.size(), c.supportOpened) << c.value;
        EXPECT_TRUE(signOuts.isEmpty()) << c.value;  // never without the question
    }
}

TEST_F(ProfileMenuTest, SupportLinkThatCannotBeOpenedChangesNothing) {
    canOpen = false;
    ProfileMenuModel model(deps());
    QSignalSpy changed(&model, &ProfileMenuModel::changed);
    model.select("support");
    // The link was tried once, and its failure shows only in the callback's false result: the
    // model reports no change.
    EXPECT_EQ(opened, QStringList({"https://t.me/support"}));
    EXPECT_EQ(changed.size(), 0);
}

TEST_F(ProfileMenuTest, OnlyAYesSignsOut) {
    ProfileMenuModel model(deps());
    // Selecting "logout" only asks the question. The answer comes in here, and a no must not reach
    // the sign-out callback.
    runTask(model.answerSignOut(false));
    EXPECT_TRUE(signOuts.isEmpty());
    runTask(model.answerSignOut(true));
    EXPECT_EQ(signOuts, QStringList({"cascade"}));
    // The flag must be down again once the sign-out has finished, or the model would go on
    // reporting one in progress.
    EXPECT_FALSE(model.signingOut());
}

namespace {

// Stands in for the call side. A test sets guests, activity and answer beforehand and reads the
// three recording lists afterwards.
class FakeCalls final : public ProfileCallActions {
public:
    // Records the question even when the answer is no, so a test can see which name was passed.
    // True means that the guest sheet took the tap.
    bool tryShowGuestParticipantSheet(const QString &userId, const QString &displayName) override {
        guestTests.append(userId + " " + displayName);
        return guests.contains(userId);
    }
    std::optional<QString> currentMediaActivity() const override { return activity; }
    // The argument is taken by value because a coroutine can outlive the caller's string. The test
    // decides the answer through the field.
    QCoro::Task<bool> confirmMediaSwitch(QString a) override {
        questions.append(a);
        co_return answer;
    }
    // Joins the five arguments with bars and writes "-" for a missing optional, so "no value"
    // stays distinct from an empty string.
    void startCall(std::optional<QString> conversationId, QString avatarUrl, QString displayName,
                   std::optional<QString> targetUserId, std::optional<QString> spaceId) override {
        calls.append(QStringList{conversationId.value_or("-"), avatarUrl, displayName, targetUserId.value_or("-"),
                                 spaceId.value_or("-")}
                         .join('|'));
    }
    QStringList guests;
    QStringList guestTests;
    // Empty means no current call, and then a new call starts without a question.
    std::optional<QString> activity;
    bool answer = true;
    QStringList questions;
    QStringList calls;
};

class FakeChats final : public ProfileChatActions {
public:
    void openDirectChatFromMember(const QString &avatarUrl, const QString &userId, const QString &displayName,
                                  const QString &spaceId) override {
        opened.append(QStringList{avatarUrl, userId, displayName, spaceId}.join('|'));
    }
    // Chats are keyed by user and space together, such as "u1@s1", so a chat with the same person
    // in another space is not found.
    std::optional<QString> findDmConversationId(const QString &userId, const QString &spaceId) const override {
        return dms.contains(userId + "@" + spaceId) ? std::optional<QString>(dms.value(userId + "@" + spaceId))
                                                    : std::nullopt;
    }
    QHash<QString, QString> dms;
    QStringList opened;
};

// Builds the opener on a real profile provider, with lookups and fakes that the test controls.
struct MemberProfileOpenerTest : ::testing::Test {
    MemberProfileOpener::Dependencies deps() {
        // The opener gets pointers to the fixture's own fakes and callbacks into its fields, so it
        // must not outlive the fixture.
        return {profiles,
                [this](const QString &id) -> std::optional<MemberProfileData> {
                    // QHash::value would return a default-made entry for an unknown id. The check
                    // turns that into "not loaded", which lets the opener go on to its next
                    // source.
                    if (!members.contains(id)) return std::nullopt;
                    return members.value(id);
                },
                [this] { return self; },
                [this] { return space; },
                &calls,
                &chats};
    }

    // The order of these members matters: they are built from top to bottom, and the repository,
    // the use case and the provider are each handed objects declared above them.
    EventBus bus;
    FakeWebSocketClient client;
    ApiLogger logger{LogLevel::error};
    UserRepositoryImpl repository{client, ApiConfig{}, logger};
    GetUserPublicProfileUseCase getProfile{repository};
    ManualClock clock;
    MemberProfileProvider profiles{bus, getProfile, logger, clock};
    QHash<QString, MemberProfileData> members;
    std::optional<User> self = signedInUser();
    // No current space until a test sets one, and without it writing and calling do nothing.
    std::optional<QString> space;
    FakeCalls calls;
    FakeChats chats;
};

} // namespace

// The limit is inclusive: 945 still has room for the panel, 944 gets the bottom sheet.
TEST_F(MemberProfileOpenerTest, RoomForTheRightPanelStartsAt945) {
    EXPECT_TRUE(MemberProfileOpener::canShowRightPanel(945));
    EXPECT_FALSE(MemberProfileOpener::canShowRightPanel(944));
    MemberProfileOpener opener(deps());
    EXPECT_EQ(opener.onUserProfileTap("u1", "bob", "Bob", "", 945), MemberProfileOpener::Shown::rightPanel);
    EXPECT_EQ(opener.onUserProfileTap("u1", "bob", "Bob", "", 944), MemberProfileOpener::Shown::bottomSheet);
    ASSERT_TRUE(profiles.profile());  // the holder shows it either way
    EXPECT_EQ(profiles.profile()->userId, "u1");
}

TEST_F(MemberProfileOpenerTest, APersonIsResolvedFromTheSpaceThenOneselfThenTheTap) {
    MemberProfileData loaded;
    loaded.userId = "u1";
    loaded.displayName = "Bob Loaded";
    loaded.username = "bob";
    loaded.role = "admin";
    members.insert("u1", loaded);
    MemberProfileOpener opener(deps());

    // The tap brings another name than the loaded member, so the result shows which source won.
    opener.onUserProfileTap("u1", "bob", "Bob From Tap", "", 1200);
    EXPECT_EQ(profiles.profile()->displayName, "Bob Loaded");
    EXPECT_EQ(profiles.profile()->role, QString("admin"));

    // "me" is not among the loaded members, so the signed-in user is used and the tapped name is
    // ignored.
    opener.onUserProfileTap("me", "ann", "whatever", "", 1200);
    EXPECT_EQ(profiles.profile()->displayName, "Ann Lee");
    EXPECT_EQ(profiles.profile()->avatarUrls->large, "https://cdn.example/l.png");

    opener.onUserProfileTap("u2", "carl", "Carl", "https://cdn.example/c.png", 1200);
    EXPECT_EQ(profiles.profile()->displayName, "Carl");
    EXPECT_EQ(profiles.profile()->avatarUrl, QString("https://cdn.example/c.png"));

    // A mention brings only an id and a text. The leading @ is dropped and the rest serves as both
    // display name and username.
    opener.onUserMentionTap("u3", "@dora", 1200);
    EXPECT_EQ(profiles.profile()->displayName, "dora");
    EXPECT_EQ(profiles.profile()->username, "dora");
    EXPECT_EQ(opener.onUserMentionTap("", "@nobody", 1200), MemberProfileOpener::Shown::nothing);

    // Resolves an author without showing a profile. Neither author here is a loaded member or
    // oneself, so the data comes from the author's own fields: first and last name joined, or the
    // username when no name is left.
    const MemberProfileOpener::Author bot{"b1", "helper", QString(""), std::nullopt, std::nullopt, "bot"};
    const MemberProfileData fromBot = opener.resolveProfileData(bot);
    EXPECT_EQ(fromBot.displayName, "helper");  // an empty first name is left out
    EXPECT_TRUE(fromBot.isBot);
    const MemberProfileOpener::Author person{"u4", "eve", QString("Eve"), QString("Stone"), std::nullopt, "user"};
    EXPECT_EQ(opener.resolveProfileData(person).displayName, "Eve Stone");
}

// All three ways in ask about guests before anything else, so the width does not matter and the
// provider never receives a profile.
TEST_F(MemberProfileOpenerTest, AGuestOfTheCurrentCallGetsOnlyTheGuestSheet) {
    calls.guests = {"g_7"};
    MemberProfileOpener opener(deps());
    EXPECT_EQ(opener.onUserProfileTap("g_7", "guest", "Guest", "", 1200), MemberProfileOpener::Shown::guestSheet);
    EXPECT_EQ(opener.onAuthorTap({"g_7", "Guest", {}, {}, {}, "user"}, 1200), MemberProfileOpener::Shown::guestSheet);
    EXPECT_EQ(opener.onUserMentionTap("g_7", "@Guest", 500), MemberProfileOpener::Shown::guestSheet);
    EXPECT_FALSE(profiles.profile());
    // The display name is passed on, not the username "guest".
    EXPECT_EQ(calls.guestTests.first(), "g_7 Guest");
}

TEST_F(MemberProfileOpenerTest, ActionsOfThePanel) {
    MemberProfileOpener opener(deps());
    MemberProfileData me = MemberProfileData::fromUser(*self);
    // A bot can be written to but not called, while oneself can be neither written to nor called.
    MemberProfileData bot = MemberProfileData::fromMessage("Helper", "b1", "helper", std::nullopt, true);
    MemberProfileData bob = MemberProfileData::fromMessage("Bob", "u1", "bob", QString("https://cdn.example/b.png"), false);
    EXPECT_FALSE(opener.canWriteTo(me));
    EXPECT_FALSE(opener.canCall(me));
    EXPECT_TRUE(opener.canWriteTo(bot));
    EXPECT_FALSE(opener.canCall(bot));
    EXPECT_TRUE(opener.canCall(bob));

    // No current space: writing and calling do nothing.
    opener.performWriteMessage(bob);
    runTask(opener.performCall(bob));
    EXPECT_TRUE(chats.opened.isEmpty());
    EXPECT_TRUE(calls.calls.isEmpty());

    // The opener was built before this line and still sees the new space, because it asks through
    // the callback each time.
    space = "s1";
    opener.performWriteMessage(bob);
    EXPECT_EQ(chats.opened, QStringList({"https://cdn.example/b.png|u1|Bob|s1"}));
    // This id is not in calls.guests, so the refusal does not depend on who takes part in the
    // current call.
    opener.performWriteMessage(MemberProfileData::fromMessage("G", "g_1", "g", std::nullopt, false));
    EXPECT_EQ(chats.opened.size(), 1);  // never to a guest
}

TEST_F(MemberProfileOpenerTest, CallsGoToTheDirectChatOfThisSpaceOrToThePerson) {
    MemberProfileData bob = MemberProfileData::fromMessage("Bob", "u1", "bob", QString("a.png"), false);
    space = "s1";
    chats.dms.insert("u1@s2", "dm-other-space");
    MemberProfileOpener opener(deps());
    runTask(opener.performCall(bob));
    // A chat in another space only: the call goes to the person in the current space.
    EXPECT_EQ(calls.calls, QStringList({"-|a.png|Bob|u1|s1"}));

    chats.dms.insert("u1@s1", "dm-1");
    runTask(opener.performCall(bob));
    // With a direct chat in this space the call names only the conversation, and the person and
    // the space are left out.
    EXPECT_EQ(calls.calls.last(), "dm-1|a.png|Bob|-|-");

    // A current call makes the opener ask first. A no leaves the count at 2, a yes raises it to 3.
    calls.activity = "voice";
    calls.answer = false;
    runTask(opener.performCall(bob));
    EXPECT_EQ(calls.questions, QStringList({"voice"}));
    EXPECT_EQ(calls.calls.size(), 2);  // the current call stays
    calls.answer = true;
    runTask(opener.performCall(bob));
    EXPECT_EQ(calls.calls.size(), 3);

    // The panel's button asked already: no second question, whose no would drop the call.
    calls.answer = false;
    // The answer is set to no, so the fourth call can only come about if the question is skipped.
    // The two questions counted below are the refused one and the accepted one from before.
    runTask(opener.performCall(bob, true));
    EXPECT_EQ(calls.questions.size(), 2);
    EXPECT_EQ(calls.calls.size(), 4);
}
