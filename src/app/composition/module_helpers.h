#pragma once

#include "core/di/service_locator.h"
#include "data/datasources/websocket/frame_router.h"

#include <memory>

namespace vintorra {

// A factory for a use case built on one registered dependency (its repository, mostly).
template <typename UseCase, typename Dependency>
void registerUseCaseOn(ServiceLocator &locator) {
    locator.registerFactory<UseCase>([&locator] { return std::make_shared<UseCase>(locator.get<Dependency>()); });
}

// Registers a feature's frame decoder and has the router hand it the frames of its types.
template <typename Decoder>
Decoder &registerFrameDecoder(ServiceLocator &locator) {
    auto decoder = std::make_shared<Decoder>();
    locator.registerSingleton<Decoder>(decoder);
    locator.get<FrameRouter>().add(*decoder);
    return *decoder;
}

// The registry hands out process-wide objects it does not own.
template <typename T>
std::shared_ptr<T> unownedService(T &object) {
    return std::shared_ptr<T>(&object, [](T *) {});
}

} // namespace vintorra
