#include "composition/modules.h"

#include "core/di/service_locator.h"

namespace vintorra {

// The memes area. Its registrations join here as the feature lands.
void registerMemeDependencies(ServiceLocator &locator) { Q_UNUSED(locator); }

} // namespace vintorra
