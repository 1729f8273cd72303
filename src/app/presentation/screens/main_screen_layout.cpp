#include "presentation/screens/main_screen_layout.h"

#include <algorithm>

namespace vintorra::mainlayout {

bool isNarrow(double windowWidth) { return windowWidth < kNarrowBelow; }

bool showsRightPanel(double windowWidth, bool hasContent) {
    return hasContent && windowWidth - kBesidePanel >= kMinPanelWidth;
}

double rightPanelWidth(double windowWidth, double storedWidth) {
    // The upper bound never drops below the lower one, so the clamp is always well-formed.
    const double upper = std::max(kMinPanelWidth, windowWidth * 0.5);
    const double available = std::clamp(windowWidth - kBesidePanel, kMinPanelWidth, upper);
    return std::min(storedWidth, available);
}

double draggedPanelWidth(double storedWidth, double dx) {
    return std::clamp(storedWidth - dx, kMinPanelWidth, kMaxPanelWidth);
}

} // namespace vintorra::mainlayout
