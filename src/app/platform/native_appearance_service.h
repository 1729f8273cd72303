#pragma once

#include "domain/entities/appearance_settings.h"

#include <qcoro/qcorotask.h>

namespace vintorra {

// Tells the host program the theme mode, for native chrome that follows it.
class NativeAppearanceServiceInterface {
public:
    virtual ~NativeAppearanceServiceInterface() = default;
    // Never fails: a host that does not serve the call is simply not told.
    virtual QCoro::Task<> setThemeMode(ThemeMode mode) = 0;
};

// Calls "setThemeMode" on "com.vintorraapp.quorvalin/appearance" with {"mode": name}. The
// program on the desktop does not serve that channel; every failure is swallowed silently.
class NativeAppearanceService final : public NativeAppearanceServiceInterface {
public:
    static constexpr const char *kChannelName = "com.vintorraapp.quorvalin/appearance";
    QCoro::Task<> setThemeMode(ThemeMode mode) override;
};

} // namespace vintorra
