#include "core/di/modules/modules.h"

#include "core/di/service_locator.h"
#include "presentation/navigation/space_list_source.h"

namespace vintorra {

// The spaces area (spaces, members, tags, invites). Its registrations join here as the feature
// lands.
void registerSpacesDependencies(ServiceLocator &locator) {
    // What the start-up gate and the main screen read of the space list; replaced by the adapter
    // over the spaces state holder when that lands.
    locator.registerSingleton<SpaceListSource>(std::make_shared<EmptySpaceListSource>());
}

} // namespace vintorra
