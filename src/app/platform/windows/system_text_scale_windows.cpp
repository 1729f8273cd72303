#include "platform/system_text_scale.h"

#include <QSettings>

namespace vintorra {

// Settings > Accessibility > Text size stores a percentage (100 … 225) under "TextScaleFactor";
// absent means 100 %. Qt does not apply it by itself.
double systemTextScaleFactor() {
    const QSettings accessibility(QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Accessibility"),
                                  QSettings::NativeFormat);
    bool ok = false;
    const int percent = accessibility.value(QStringLiteral("TextScaleFactor")).toInt(&ok);
    return ok && percent > 0 ? percent / 100.0 : 1.0;
}

} // namespace vintorra
