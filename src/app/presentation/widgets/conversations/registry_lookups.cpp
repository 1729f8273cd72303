/*
 * Both functions look a provider up at the moment of the call and reduce what it holds to an
 * optional id. isRegistered is asked before getIt, so an unregistered provider gives nullopt, and
 * no id is cached between calls.
 */
#include "presentation/widgets/conversations/registry_lookups.h"

#include "core/di/service_locator.h"
#include "presentation/providers/current_user_source.h"
#include "presentation/providers/spaces_provider.h"

namespace vintorra {

std::optional<QString> signedInUserIdFromRegistry() {
    if (!ServiceLocator::instance().isRegistered<CurrentUserSource>()) return std::nullopt;
    const auto user = getIt<CurrentUserSource>().currentUser();
    return user ? std::optional<QString>(user->userId) : std::nullopt;
}

std::optional<QString> currentSpaceIdFromRegistry() {
    if (!ServiceLocator::instance().isRegistered<SpacesProvider>()) return std::nullopt;
    const auto &space = getIt<SpacesProvider>().selectedSpace();
    return space ? std::optional<QString>(space->spaceId) : std::nullopt;
}

} // namespace vintorra
