#pragma once

#include <optional>

namespace vintorra {

// The main screen's width rules, in logical pixels.
namespace mainlayout {

inline constexpr double kNarrowBelow = 700;
inline constexpr double kConversationListWidth = 240;
inline constexpr double kDividerAndHandle = 5;
inline constexpr double kMinMessagesWidth = 400;
inline constexpr double kMinPanelWidth = 300;
inline constexpr double kMaxPanelWidth = 800;
inline constexpr double kDefaultPanelWidth = 400;
// List, divider, handle and the narrowest message column: what the right panel leaves.
inline constexpr double kBesidePanel = kConversationListWidth + kDividerAndHandle + kMinMessagesWidth;

// Narrow layout (drawer over the messages) below 700 wide.
bool isNarrow(double windowWidth);
// The right panel shows when it has something to show and the window leaves it at least 300
// (from 945 wide); narrower windows open threads as pages.
bool showsRightPanel(double windowWidth, bool hasContent);
// The stored panel width (kept in 300..800 by the resize handle), never wider than the window
// leaves (W - 645), itself kept within 300..W/2.
double rightPanelWidth(double windowWidth, double storedWidth);
// A drag of the handle by dx (leftwards negative) on a stored width: the panel widens when
// dragged left; kept within 300..800.
double draggedPanelWidth(double storedWidth, double dx);

} // namespace mainlayout

} // namespace vintorra
