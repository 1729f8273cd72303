#include "core/di/modules/modules.h"

#include "core/config/api_config.h"
#include "core/di/service_locator.h"

namespace vintorra {

// Platform: the update configuration, the update service, the update-check use case and the
// update state holder, in this order.
void registerPlatformDependencies(ServiceLocator &locator) {
    locator.registerSingleton<UpdateConfig>(std::make_shared<UpdateConfig>(UpdateConfig::production()));
    // The updater's service, use case and state holder join here when the updater lands.
}

} // namespace vintorra
