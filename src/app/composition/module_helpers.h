#pragma once

#include "core/di/service_locator.h"

#include <memory>

namespace vintorra {

// A factory for a use case built on one registered dependency (its repository, mostly).
template <typename UseCase, typename Dependency>
void registerUseCaseOn(ServiceLocator &locator) {
    locator.registerFactory<UseCase>([&locator] { return std::make_shared<UseCase>(locator.get<Dependency>()); });
}

// The registry hands out process-wide objects it does not own.
template <typename T>
std::shared_ptr<T> unownedService(T &object) {
    return std::shared_ptr<T>(&object, [](T *) {});
}

} // namespace vintorra
