#pragma once

#include "core/di/service_locator.h"

namespace vintorra {

// The registry's object of type T, or null when nothing registered it (a feature not built into
// this client, or a view test that gives only what it needs). For view-models made by QML.
template <typename T>
T *registeredOrNull() {
    auto &locator = ServiceLocator::instance();
    return locator.isRegistered<T>() ? &locator.get<T>() : nullptr;
}

} // namespace vintorra
