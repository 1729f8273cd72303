#include "composition/modules.h"

#include "core/config/api_config.h"
#include "core/di/service_locator.h"
#include "composition/updater_registration.h"

namespace vintorra {

// Platform: the update configuration, the update service, the update-check use case and the
// update state holder, in this order.
void registerPlatformDependencies(ServiceLocator &locator) {
    locator.registerSingleton<UpdateConfig>(std::make_shared<UpdateConfig>(UpdateConfig::production()));
    registerUpdaterDependencies(locator);
}

} // namespace vintorra
