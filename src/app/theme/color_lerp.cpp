/*
 * Mixes two colours for the theme transition, one 8-bit channel at a time.
 */
#include "theme/color_lerp.h"

#include <algorithm>
#include <cmath>

namespace vintorra {

QColor lerpColor(const QColor &a, const QColor &b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    // From 255 to 43 at 0.5 gives 149.
    const auto mix = [t](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * t)); };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()), mix(a.alpha(), b.alpha()));
}

} // namespace vintorra
