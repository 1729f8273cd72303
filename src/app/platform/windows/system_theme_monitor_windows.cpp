#include "platform/system_theme_monitor.h"

#include <QSettings>

namespace vintorra {

namespace {

// "AppsUseLightTheme" 0 means the user chose dark applications. Read once at start; the title bar
// of the runner follows later changes on its own.
class RegistryThemeMonitor final : public SystemThemeMonitor {
public:
    RegistryThemeMonitor() {
        const QSettings personalize(
            QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize"),
            QSettings::NativeFormat);
        const QVariant value = personalize.value(QStringLiteral("AppsUseLightTheme"));
        if (value.isValid()) setPrefersDark(value.toInt() == 0);
    }
};

} // namespace

std::unique_ptr<SystemThemeMonitor> SystemThemeMonitor::create() { return std::make_unique<RegistryThemeMonitor>(); }

} // namespace vintorra
