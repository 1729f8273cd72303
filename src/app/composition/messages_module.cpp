#include "composition/modules.h"

#include "core/di/service_locator.h"

namespace vintorra {

// The messages (message lists, search) area. Its registrations join here as the feature lands.
void registerMessagesDependencies(ServiceLocator &locator) { Q_UNUSED(locator); }

} // namespace vintorra
