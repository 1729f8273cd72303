#include "core/di/modules/modules.h"

#include "core/di/modules/spaces_module.h"
#include "core/di/service_locator.h"

namespace vintorra {

// The users area (profiles, uploads). Its registrations join here as the feature lands; the
// space-tags request of the signed-in user comes before the spaces area, which uses it.
void registerUserDependencies(ServiceLocator &locator) { registerUserSpaceTagsDependencies(locator); }

} // namespace vintorra
