#include "core/di/modules/modules.h"

#include "core/di/service_locator.h"

namespace vintorra {

// The users (profiles, uploads) area. Its registrations join here as the feature lands.
void registerUserDependencies(ServiceLocator &locator) { Q_UNUSED(locator); }

} // namespace vintorra
