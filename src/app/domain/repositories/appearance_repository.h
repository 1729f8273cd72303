#pragma once

#include "domain/entities/appearance_settings.h"

#include <qcoro/qcorotask.h>

namespace vintorra {

// Where the appearance choices are remembered ("app_theme_mode", "app_chat_text_size").
class AppearanceRepository {
public:
    virtual ~AppearanceRepository() = default;
    virtual QCoro::Task<AppearanceSettings> getSettings() = 0;
    virtual QCoro::Task<> saveThemeMode(ThemeMode mode) = 0;
    virtual QCoro::Task<> saveChatTextSize(ChatTextSize size) = 0;
};

} // namespace vintorra
