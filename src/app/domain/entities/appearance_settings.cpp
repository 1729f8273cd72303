/*
 * Turns the appearance choices into a font size and into stored names, and names back into
 * choices. Each switch lists its enumerators and leaves the default choice to the return after it.
 */
#include "domain/entities/appearance_settings.h"

namespace vintorra {

int AppearanceSettings::chatFontSize() const {
    switch (chatTextSize) {
    case ChatTextSize::Small: return 12;
    case ChatTextSize::Standard: return 14;
    case ChatTextSize::Large: return 16;
    }
    return 14;
}

QString themeModeName(ThemeMode mode) {
    switch (mode) {
    case ThemeMode::System: return QStringLiteral("system");
    case ThemeMode::Light: return QStringLiteral("light");
    case ThemeMode::Dark: return QStringLiteral("dark");
    }
    return QStringLiteral("system");
}

// Tests just the names that differ from the default. A renamed "light" or "dark" must change in
// themeModeName as well, or a stored choice reads back as the system mode.
ThemeMode themeModeFromName(const QString &name) {
    if (name == QLatin1String("light")) return ThemeMode::Light;
    if (name == QLatin1String("dark")) return ThemeMode::Dark;
    return ThemeMode::System;
}

QString chatTextSizeName(ChatTextSize size) {
    switch (size) {
    case ChatTextSize::Small: return QStringLiteral("small");
    case ChatTextSize::Standard: return QStringLiteral("standard");
    case ChatTextSize::Large: return QStringLiteral("large");
    }
    return QStringLiteral("standard");
}

ChatTextSize chatTextSizeFromName(const QString &name) {
    if (name == QLatin1String("small")) return ChatTextSize::Small;
    if (name == QLatin1String("large")) return ChatTextSize::Large;
    return ChatTextSize::Standard;
}

} // namespace vintorra
