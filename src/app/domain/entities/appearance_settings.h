#pragma once

#include <QString>

namespace vintorra {

// Order matters: views list the choices in this order.
enum class ThemeMode { System, Light, Dark };
enum class ChatTextSize { Small, Standard, Large };

// The user's appearance choices; remembered across runs.
struct AppearanceSettings {
    ThemeMode themeMode = ThemeMode::System;
    ChatTextSize chatTextSize = ChatTextSize::Standard;

    // Chat message text in logical pixels: 12, 14 or 16.
    int chatFontSize() const;

    AppearanceSettings withThemeMode(ThemeMode mode) const {
        AppearanceSettings copy = *this;
        copy.themeMode = mode;
        return copy;
    }
    AppearanceSettings withChatTextSize(ChatTextSize size) const {
        AppearanceSettings copy = *this;
        copy.chatTextSize = size;
        return copy;
    }

    bool operator==(const AppearanceSettings &other) const = default;
};

// Stored names: "system" / "light" / "dark" and "small" / "standard" / "large". Reading is exact;
// anything else (another case, a missing value) reads as the default.
QString themeModeName(ThemeMode mode);
ThemeMode themeModeFromName(const QString &name);
QString chatTextSizeName(ChatTextSize size);
ChatTextSize chatTextSizeFromName(const QString &name);

} // namespace vintorra
