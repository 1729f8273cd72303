#include "platform/system_text_scale.h"

namespace vintorra {

// The Linux desktops fold their text scaling into the font DPI (Xft.dpi), which Qt already turns
// into the window's scale: applying it again here would count it twice.
double systemTextScaleFactor() { return 1.0; }

} // namespace vintorra
