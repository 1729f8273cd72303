/*
 * Supplies the light and dark colours of the shared components and blends them for a transition.
 * Each factory assigns every field, and the blend pairs values by property, so the order of the
 * assignments has no effect. Opaque colours use the QColor constructor, which drops any alpha;
 * translucent ones need QColor::fromRgba, which reads the top byte as alpha.
 */
#include "theme/component_colors.h"

#include "theme/color_lerp.h"

namespace vintorra {

ComponentColors ComponentColors::light() {
    ComponentColors s;
    s.pageBackground = QColor(0xFFFFFFU);
    s.appBarBackground = QColor(0xFFFFFFU);
    s.appBarForeground = QColor(0x2E3338U);
    s.cardColor = QColor(0xFFFFFFU);
    s.cardBorder = QColor(0xDCDEE3U);
    s.filledButtonBackground = QColor(0x1A7F87U);
    s.filledButtonForeground = QColor(0xFFFFFFU);
    s.textButtonForeground = QColor(0x2BA9B3U);
    s.inputFill = QColor(0xF2F3F5U);
    s.inputBorder = QColor(0xDCDEE3U);
    s.inputFocusedBorder = QColor(0x1A7F87U);
    s.inputErrorBorder = QColor(0xED4245U);
    s.inputHint = QColor(0x6D6F78U);
    s.divider = QColor(0xE3E5E8U);
    s.checkboxFill = QColor(0x1A7F87U);
    s.switchThumb = QColor(0x1A7F87U);
    // The thumb's own colour at about half opacity (0x80 is 128 of 255); change both together to
    // keep the match.
    s.switchTrack = QColor::fromRgba(0x801A7F87U);
    s.icon = QColor(0x4E5058U);
    s.popupMenuBackground = QColor(0xFFFFFFU);
    s.dialogBackground = QColor(0xFFFFFFU);
    s.bottomSheetBackground = QColor(0xFFFFFFU);
    s.hairline = QColor::fromRgba(0x14000000U);
    s.menuPanelBackground = QColor::fromRgba(0xF5FFFFFFU);
    s.hoverToolbarBorder = QColor::fromRgba(0x14000000U);
    s.mediaTileBorder = QColor::fromRgba(0x0F000000U);
    s.pickerShadow = QColor::fromRgba(0x1A000000U);
    s.threadPanelBackground = QColor(0xFAFBFCU);
    s.threadRootTint = QColor::fromRgba(0x05000000U);
    s.dateSeparatorText = QColor(0x6D6F78U);
    return s;
}

ComponentColors ComponentColors::dark() {
    ComponentColors s;
    s.pageBackground = QColor(0x1E1F22U);
    s.appBarBackground = QColor(0x2B2D31U);
    s.appBarForeground = QColor(0xDBDEE1U);
    s.cardColor = QColor(0x2B2D31U);
    s.cardBorder = QColor(0x4E5058U);
    s.filledButtonBackground = QColor(0x2BA9B3U);
    s.filledButtonForeground = QColor(0xFFFFFFU);
    s.textButtonForeground = QColor(0x7DD3D9U);
    s.inputFill = QColor(0x383A40U);
    s.inputBorder = QColor(0x4E5058U);
    s.inputFocusedBorder = QColor(0x2BA9B3U);
    s.inputErrorBorder = QColor(0xED4245U);
    s.inputHint = QColor(0x949BA4U);
    s.divider = QColor(0x3F4147U);
    s.checkboxFill = QColor(0x2BA9B3U);
    s.switchThumb = QColor(0x2BA9B3U);
    s.switchTrack = QColor::fromRgba(0x802BA9B3U);
    s.icon = QColor(0xB5BAC1U);
    s.popupMenuBackground = QColor(0x383A40U);
    s.dialogBackground = QColor(0x2B2D31U);
    s.bottomSheetBackground = QColor(0x2B2D31U);
    // White here but black in light(), because a translucent line has to lighten a dark background
    // to show. Half way through a transition it is the grey 128 at an unchanged alpha of 20.
    s.hairline = QColor::fromRgba(0x14FFFFFFU);
    // Alpha 235 against 245 in light(), so slightly more shows through.
    s.menuPanelBackground = QColor::fromRgba(0xEB2B2D31U);
    s.hoverToolbarBorder = QColor::fromRgba(0x0FFFFFFFU);
    s.mediaTileBorder = QColor::fromRgba(0x14FFFFFFU);
    // Still black, but alpha rises from 26 in light() to 77, as a faint shadow hardly shows on
    // dark surfaces.
    s.pickerShadow = QColor::fromRgba(0x4D000000U);
    s.threadPanelBackground = QColor(0x2E2F34U);
    s.threadRootTint = QColor::fromRgba(0x05FFFFFFU);
    s.dateSeparatorText = QColor(0x6B6D72U);
    return s;
}

// The result starts as a copy of this set, and each colour property is then overwritten with its
// mix.
ComponentColors ComponentColors::lerp(const ComponentColors &other, double t) const { return lerpColorSet(*this, other, t); }

} // namespace vintorra
