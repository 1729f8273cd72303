#include "core/di/modules/modules.h"

#include "core/di/service_locator.h"

namespace vintorra {

// The accounts area (sign-in state, tokens, account use cases, the connection status holder). Its
// registrations join here as the feature lands; among them the SessionStateSource adapter over the
// authentication state holder, which the start screens read.
void registerAuthDependencies(ServiceLocator &locator) { Q_UNUSED(locator); }

} // namespace vintorra
