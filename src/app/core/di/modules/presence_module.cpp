#include "core/di/modules/modules.h"

#include "core/di/service_locator.h"

namespace vintorra {

// Presence: repository, the three presence use cases and the presence state holder, in this
// order. Its registrations join here as presence lands.
void registerPresenceDependencies(ServiceLocator &locator) { Q_UNUSED(locator); }

} // namespace vintorra
