#pragma once

#include "core/di/service_locator.h"
#include "core/utils/clock.h"

namespace vintorra {

// For objects QML makes: the registry's service when one is registered, else none, so a view
// shown without it (a test, a screen of its own) stays usable instead of failing at creation.
template <typename T>
T *registeredService() {
    auto &locator = ServiceLocator::instance();
    return locator.isRegistered<T>() ? &locator.get<T>() : nullptr;
}

// The registry's clock, else the system's.
inline Clock &registeredClock() {
    static SystemClock fallback;
    Clock *clock = registeredService<Clock>();
    return clock ? *clock : fallback;
}

} // namespace vintorra
