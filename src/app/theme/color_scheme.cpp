/*
 * Holds the light and dark values of the standard roles and blends between them. Both factories
 * start from an empty set and assign every role, since an unassigned one would stay an invalid
 * QColor, which the blend mixes as black. The theme calls lerp() on the light set with the dark
 * one as target, so a role's two values here are the ends of its path in a transition.
 */
#include "theme/color_scheme.h"

#include "theme/color_lerp.h"

namespace vintorra {

ColorScheme ColorScheme::light() {
    ColorScheme s;
    // This constructor ignores the top byte and gives an opaque colour, so six hex digits are
    // enough.
    s.primary = QColor(0x2BA9B3U);
    s.onPrimary = QColor(0xFFFFFFU);
    s.primaryContainer = QColor(0x7DD3D9U);
    s.onPrimaryContainer = QColor(0x2E3338U);
    s.secondary = QColor(0x57F287U);
    s.onSecondary = QColor(0xFFFFFFU);
    s.secondaryContainer = QColor(0x43B581U);
    s.onSecondaryContainer = QColor(0x2E3338U);
    s.tertiary = QColor(0x5B8DBFU);
    s.onTertiary = QColor(0xFFFFFFU);
    s.tertiaryContainer = QColor(0xD9E5F2U);
    s.onTertiaryContainer = QColor(0x2E3338U);
    s.error = QColor(0xED4245U);
    s.onError = QColor(0xFFFFFFU);
    s.errorContainer = QColor(0xFDE2E3U);
    s.onErrorContainer = QColor(0x2E3338U);
    s.surface = QColor(0xFFFFFFU);
    s.onSurface = QColor(0x2E3338U);
    s.surfaceDim = QColor(0xF7F8FAU);
    s.surfaceBright = QColor(0xFFFFFFU);
    s.surfaceContainerLowest = QColor(0xFFFFFFU);
    s.surfaceContainerLow = QColor(0xFFFFFFU);
    s.surfaceContainer = QColor(0xFAFBFCU);
    s.surfaceContainerHigh = QColor(0xF2F3F5U);
    s.surfaceContainerHighest = QColor(0xE3E5E8U);
    s.onSurfaceVariant = QColor(0x4E5058U);
    s.outline = QColor(0xDCDEE3U);
    s.outlineVariant = QColor(0xE3E5E8U);
    s.shadow = QColor(0x000000U);
    // fromRgba keeps the alpha byte: 0x66 is 102 of 255, a 40% black. The plain constructor would
    // make it solid black.
    s.scrim = QColor::fromRgba(0x66000000U);
    s.inverseSurface = QColor(0x2E3338U);
    s.onInverseSurface = QColor(0xFFFFFFU);
    s.inversePrimary = QColor(0x7DD3D9U);
    s.surfaceTint = QColor(0x2BA9B3U);
    s.background = QColor(0xFFFFFFU);
    s.onBackground = QColor(0x000000U);
    return s;
}

ColorScheme ColorScheme::dark() {
    ColorScheme s;
    s.primary = QColor(0x2BA9B3U);
    s.onPrimary = QColor(0xFFFFFFU);
    // Darker than primary here but lighter than it in light(), so the text on it goes from dark to
    // white along with it.
    s.primaryContainer = QColor(0x1A7F87U);
    s.onPrimaryContainer = QColor(0xFFFFFFU);
    s.secondary = QColor(0x57F287U);
    s.onSecondary = QColor(0xFFFFFFU);
    s.secondaryContainer = QColor(0x43B581U);
    s.onSecondaryContainer = QColor(0xFFFFFFU);
    s.tertiary = QColor(0x7A9BB0U);
    s.onTertiary = QColor(0xFFFFFFU);
    s.tertiaryContainer = QColor(0x2E4A5CU);
    s.onTertiaryContainer = QColor(0xDBDEE1U);
    s.error = QColor(0xED4245U);
    s.onError = QColor(0xFFFFFFU);
    s.errorContainer = QColor(0x5C1F21U);
    s.onErrorContainer = QColor(0xDBDEE1U);
    s.surface = QColor(0x2B2D31U);
    s.onSurface = QColor(0xDBDEE1U);
    s.surfaceDim = QColor(0x1A1B1EU);
    s.surfaceBright = QColor(0x383A40U);
    s.surfaceContainerLowest = QColor(0x1A1B1EU);
    s.surfaceContainerLow = QColor(0x2B2D31U);
    s.surfaceContainer = QColor(0x2B2D31U);
    s.surfaceContainerHigh = QColor(0x2E2F34U);
    s.surfaceContainerHighest = QColor(0x383A40U);
    s.onSurfaceVariant = QColor(0xB5BAC1U);
    s.outline = QColor(0x4E5058U);
    s.outlineVariant = QColor(0x3F4147U);
    s.shadow = QColor(0x000000U);
    // 0xCC is 204 of 255, or 80% black; half way from the 102 in light() the alpha is 153.
    s.scrim = QColor::fromRgba(0xCC000000U);
    s.inverseSurface = QColor(0xDBDEE1U);
    s.onInverseSurface = QColor(0x2B2D31U);
    s.inversePrimary = QColor(0x1A7F87U);
    s.surfaceTint = QColor(0x2BA9B3U);
    s.background = QColor(0x121212U);
    s.onBackground = QColor(0xFFFFFFU);
    return s;
}

// lerpColorSet finds the roles through their Q_PROPERTY entries, so a new role needs no change
// here.
ColorScheme ColorScheme::lerp(const ColorScheme &other, double t) const { return lerpColorSet(*this, other, t); }

} // namespace vintorra
