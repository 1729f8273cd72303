#include "composition/modules.h"

#include "core/di/service_locator.h"

namespace vintorra {

// The calls (call engine, soundboard, guests) area. Its registrations join here as the feature lands.
void registerRtcDependencies(ServiceLocator &locator) { Q_UNUSED(locator); }

} // namespace vintorra
