/*
 * Supplies the light and dark colour sets and hands blending between two sets to lerpColorSet.
 */
#include "theme/app_colors_extension.h"

#include "theme/color_lerp.h"

namespace vintorra {

AppColorsExtension AppColorsExtension::light() {
    // The values are matched by position, so both sets must keep the same order. QColor ignores
    // the alpha bits of such a number, so these colours are opaque.
    return {QColor(0xF0F1F3U), QColor(0xF6F8FAU), QColor(0xE83E8CU), QColor(0xDCDEE3U), QColor(0xFAFBFCU),
            QColor(0x17747CU), QColor(0xE8F8FAU), QColor(0x6D6F78U), QColor(0xF2F3F5U), QColor(0xE3E5E8U)};
}

AppColorsExtension AppColorsExtension::dark() {
    return {QColor(0x2F3136U), QColor(0x2F3136U), QColor(0xFF7EB6U), QColor(0x4E5058U), QColor(0x2F3136U),
            QColor(0x5DC1CBU), QColor(0x1A3A3DU), QColor(0x949BA4U), QColor(0x2B2D31U), QColor(0x383A40U)};
}

AppColorsExtension AppColorsExtension::lerp(const AppColorsExtension &other, double t) const {
    return lerpColorSet(*this, other, t);
}

} // namespace vintorra
