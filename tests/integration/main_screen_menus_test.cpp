// The main screen's menus and dialogs that wait hidden: the space menu, the space's mute dialog,
// the profile menu and the open conversation's notification popup. None is made before the user
// asks for it; each opens from its button (or its menu entry) every time it is asked for, with the
// entries it offers, and closes by Escape. The screen is main_screen_fixture.h's.
#include "main_screen_fixture.h"

#include <QQuickItem>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

class MainScreenMenusTest : public OwnerOnMainScreen {
protected:
    ::testing::AssertionResult goesSoon(const char *objectName) {
        if (spinUntil([&] {
                harness->settle();
                return !harness->isShown(objectName);
            }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << objectName << " is still shown";
    }
};

struct HiddenMenuCase {
    const char *name;
    const char *opener;        // what the user clicks
    const char *shows;         // an entry of the menu (or dialog) that opened
    std::vector<const char *> alsoShown;
};

class MainScreenMenusOpen : public MainScreenMenusTest, public ::testing::WithParamInterface<HiddenMenuCase> {};

TEST_P(MainScreenMenusOpen, MadeOnTheFirstAskOpenEachTimeAndClose) {
    const HiddenMenuCase &c = GetParam();
    ASSERT_TRUE(harness->isShown(c.opener));
    EXPECT_EQ(harness->find(c.shows), nullptr) << "made before it was asked for";

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        harness->click(c.opener);
        ASSERT_TRUE(harness->showsSoon(c.shows)) << "the click opens it";
        for (const char *entry : c.alsoShown) EXPECT_TRUE(harness->isShown(entry)) << entry;
        if (round == 0) harness->saveForReview(QStringLiteral("main_screen_menu_") + QLatin1String(c.name));
        harness->key(Qt::Key_Escape);
        ASSERT_TRUE(goesSoon(c.shows)) << "it closes";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Menus, MainScreenMenusOpen,
    ::testing::Values(
        HiddenMenuCase{"SpaceMenu", "selectorHeader", "spaceMenuSettings",
                       {"spaceMenuTags", "spaceMenuMute", "spaceMenuCreate"}},
        HiddenMenuCase{"ProfileMenu", "profileMenuButton", "profileMenuItem_profile",
                       {"profileMenuItem_appearance", "profileMenuItem_logout"}},
        HiddenMenuCase{"ConversationNotifications", "bellButton", "popupDone", {"level-1", "muteSwitch"}}),
    [](const auto &info) { return std::string(info.param.name); });

// The space menu's entries still act: a space row and the mute entry, whose dialog is made on its
// first request, lists the durations and opens again after it was closed.
TEST_F(MainScreenMenusTest, TheMuteEntryOpensTheDurationsEachTime) {
    EXPECT_EQ(harness->find("spaceMuteDialog"), nullptr) << "no dialog before the entry is chosen";
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        harness->click("selectorHeader");
        ASSERT_TRUE(harness->showsSoon("spaceMenuMute"));
        harness->click("spaceMenuMute");
        ASSERT_TRUE(harness->showsSoon("spaceMuteChoice_0")) << "the durations open";
        if (round == 0) harness->saveForReview(QStringLiteral("main_screen_space_mute_dialog"));
        EXPECT_TRUE(goesSoon("spaceMenuMute")) << "the menu closes for the dialog";
        EXPECT_TRUE(harness->isShown("spaceMuteDialog"));
        harness->key(Qt::Key_Escape);
        ASSERT_TRUE(goesSoon("spaceMuteChoice_0")) << "Escape closes the dialog";
    }
}

} // namespace
