/*
 * Pins down the main window's rules as plain functions, without creating a window. The layout
 * tests check the widths at which the window turns narrow or shows its right panel, and how that
 * panel's width is bounded when stored or dragged. The shortcut test maps a key and its modifiers
 * to an intent, or to nothing.
 */
#include "presentation/screens/main_screen_layout.h"
#include "presentation/screens/main_screen_shortcuts.h"

#include <gtest/gtest.h>

using namespace vintorra;
using IntentKind = ShortcutIntent::Kind;

namespace {

// The limit itself is not narrow. 699.5 still is, so a fractional width must not be rounded to 700
// before the comparison.
TEST(MainScreenLayout, NarrowBelow700) {
    EXPECT_TRUE(mainlayout::isNarrow(699));
    EXPECT_TRUE(mainlayout::isNarrow(699.5));
    EXPECT_FALSE(mainlayout::isNarrow(700));
    EXPECT_FALSE(mainlayout::isNarrow(1280));
}

// 945 is 645 + 300, the first width that leaves room for the smallest panel. Without content no
// width is enough.
TEST(MainScreenLayout, RightPanelFrom945WhenThereIsSomethingToShow) {
    EXPECT_FALSE(mainlayout::showsRightPanel(944, true));
    EXPECT_TRUE(mainlayout::showsRightPanel(945, true));
    EXPECT_FALSE(mainlayout::showsRightPanel(1920, false));
}

TEST(MainScreenLayout, PanelWidthClamp) {
    struct Case {
        double window, stored, expected;
    };
    // The upper bound is the least of 800, W/2 and W - 645, but not below 300. For W = 1000 that
    // is min(800, 500, 355) = 355. For W = 600 the last term is -45, so the bound is raised to 300
    // and the clamp's limits stay in order.
    const Case cases[] = {
        {1000, 800, 355},   // never wider than W - 645
        {1000, 320, 320},   // the stored width when it fits
        {945, 400, 300},    // at the smallest window the panel is 300
        {2000, 800, 800},   // W/2 = 1000 allows the widest stored width
        {1400, 800, 700},   // W - 645 = 755 is above W/2 = 700
        {600, 400, 300},    // a window too narrow still gives a well-formed clamp
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(mainlayout::rightPanelWidth(c.window, c.stored), c.expected) << c.window << " " << c.stored;
}

// The drag distance is subtracted: 400 - (-50) = 450. The result is then held in range, so 400 -
// 500 = -100 gives 300, and 700 + 500 = 1200 gives 800.
TEST(MainScreenLayout, DraggingKeepsThePanelBetween300And800) {
    EXPECT_DOUBLE_EQ(mainlayout::draggedPanelWidth(400, -50), 450);  // dragged left widens
    EXPECT_DOUBLE_EQ(mainlayout::draggedPanelWidth(400, 50), 350);
    EXPECT_DOUBLE_EQ(mainlayout::draggedPanelWidth(400, 500), 300);
    EXPECT_DOUBLE_EQ(mainlayout::draggedPanelWidth(700, -500), 800);
}

TEST(MainScreenShortcuts, Routing) {
    struct Case {
        const char *name;
        int key;
        Qt::KeyboardModifiers modifiers;
        std::optional<ShortcutIntent> expected;
    };
    // A shortcut needs exactly one of Ctrl and Meta, and no Alt. Shift must be held for T and must
    // be absent for K and R. The keypad flag is ignored. The digits 1 to 9 select the index one
    // below them, so 9 gives 8, and 0 has no space to select.
    const Case cases[] = {
        {"Ctrl+K", Qt::Key_K, Qt::ControlModifier, ShortcutIntent{IntentKind::OpenGlobalSearch}},
        {"Meta+K", Qt::Key_K, Qt::MetaModifier, ShortcutIntent{IntentKind::OpenGlobalSearch}},
        {"Ctrl+Alt+K", Qt::Key_K, Qt::ControlModifier | Qt::AltModifier, std::nullopt},
        {"Ctrl+Shift+K", Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier, std::nullopt},
        {"Ctrl+Meta+K", Qt::Key_K, Qt::ControlModifier | Qt::MetaModifier, std::nullopt},
        {"K alone", Qt::Key_K, Qt::NoModifier, std::nullopt},
        {"Ctrl+F", Qt::Key_F, Qt::ControlModifier, ShortcutIntent{IntentKind::ToggleInChatSearch}},
        {"Meta+F", Qt::Key_F, Qt::MetaModifier, ShortcutIntent{IntentKind::ToggleInChatSearch}},
        {"Ctrl+R", Qt::Key_R, Qt::ControlModifier, ShortcutIntent{IntentKind::ReplyToHovered}},
        {"Ctrl+E", Qt::Key_E, Qt::ControlModifier, ShortcutIntent{IntentKind::EditHovered}},
        {"Ctrl+Shift+T", Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier, ShortcutIntent{IntentKind::StartThreadOnHovered}},
        {"Meta+Shift+T", Qt::Key_T, Qt::MetaModifier | Qt::ShiftModifier, ShortcutIntent{IntentKind::StartThreadOnHovered}},
        {"Ctrl+T", Qt::Key_T, Qt::ControlModifier, std::nullopt},
        {"Ctrl+Shift+R", Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier, std::nullopt},
        {"Ctrl+1", Qt::Key_1, Qt::ControlModifier, ShortcutIntent{IntentKind::SelectSpace, 0}},
        {"Meta+5", Qt::Key_5, Qt::MetaModifier, ShortcutIntent{IntentKind::SelectSpace, 4}},
        {"Ctrl+9 on the keypad", Qt::Key_9, Qt::ControlModifier | Qt::KeypadModifier, ShortcutIntent{IntentKind::SelectSpace, 8}},
        {"Ctrl+0", Qt::Key_0, Qt::ControlModifier, std::nullopt},
        {"Ctrl+Alt+1", Qt::Key_1, Qt::ControlModifier | Qt::AltModifier, std::nullopt},
    };
    for (const Case &c : cases) EXPECT_EQ(shortcutIntentFor(c.key, c.modifiers), c.expected) << c.name;
}

} // namespace
