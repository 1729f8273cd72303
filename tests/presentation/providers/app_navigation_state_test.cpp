/*
 * Checks that copying a navigation state changes only the fields named in the patch, and that
 * comparing two states sees more than their text form does.
 */
#include "presentation/providers/app_navigation_state.h"

#include <gtest/gtest.h>

using namespace vintorra;

TEST(AppNavigationState, CopyWithReplacesOnlyWhatIsGiven) {
    // The starting state has all but the first flag set, so a field lost in the copy would show up
    // as false or empty.
    const AppNavigationState busy{false, true, true, QString("room-1"), true};
    const AppNavigationState loaded = busy.copyWith({.spacesLoaded = true});
    EXPECT_EQ(loaded, (AppNavigationState{true, true, true, QString("room-1"), true}));

    // The room can be cleared explicitly, and is kept when left out.
    const AppNavigationState ended = busy.copyWith({.activeCallRoomId = std::nullopt, .isCallActive = false});
    EXPECT_FALSE(ended.activeCallRoomId.has_value());
    EXPECT_FALSE(ended.isCallActive);
    EXPECT_TRUE(ended.conversationsLoaded);

    EXPECT_EQ(AppNavigationState::initial(), (AppNavigationState{false, false, false, std::nullopt, false}));
}

TEST(AppNavigationState, TextFormShowsOnlyTheGateFlags) {
    const AppNavigationState a = AppNavigationState::initial().copyWith({.spacesLoaded = true});
    const AppNavigationState b = a.copyWith({.conversationsLoaded = true, .activeCallRoomId = QString("r"), .isCallActive = true});
    // The two states differ in three fields and still print alike, so the text cannot be used to
    // detect a change; the comparison operator can.
    EXPECT_EQ(a.toString(), "AppNavigationState(spacesLoaded: true, isWaitingForInvitationActivation: false)");
    EXPECT_EQ(a.toString(), b.toString());
    EXPECT_NE(a, b);
}
