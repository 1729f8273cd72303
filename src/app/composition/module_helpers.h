#pragma once

#include "core/di/service_locator.h"
#include "core/session/session_scope.h"
#include "data/datasources/websocket/frame_router.h"

#include <memory>
#include <type_traits>

namespace vintorra {

inline QCoro::Task<> nothingToReset() { co_return; }

// A factory for a use case built on one registered dependency (its repository, mostly).
template <typename UseCase, typename Dependency>
void registerUseCaseOn(ServiceLocator &locator) {
    locator.registerFactory<UseCase>([&locator] { return std::make_shared<UseCase>(locator.get<Dependency>()); });
}

// Registers a feature's frame decoder and has the router hand it the frames of its types.
template <typename Decoder, typename... Args>
Decoder &registerFrameDecoder(ServiceLocator &locator, Args &&...args) {
    auto decoder = std::make_shared<Decoder>(std::forward<Args>(args)...);
    locator.registerSingleton<Decoder>(decoder);
    locator.get<FrameRouter>().add(*decoder);
    return *decoder;
}

// The registry hands out process-wide objects it does not own.
template <typename T>
std::shared_ptr<T> unownedService(T &object) {
    return std::shared_ptr<T>(&object, [](T *) {});
}

// Joins the registered T to the session scope, once, right where its module registers it: every
// sign-out empties it (T::resetForSignOut). An object a factory has not made yet has nothing to
// empty and is not made for it.
template <typename T>
void joinSessionScope(ServiceLocator &locator) {
    static_assert(std::is_base_of_v<SessionScoped, T>, "only objects with per-user state join the session scope");
    locator.get<SessionScope>().join(
        demangledTypeName(typeid(T)), typeid(T),
        [&locator]() -> QCoro::Task<> {
            if (T *object = locator.find<T>()) return object->resetForSignOut();
            return nothingToReset();
        });
}

} // namespace vintorra
