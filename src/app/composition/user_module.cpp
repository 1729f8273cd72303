#include "composition/modules.h"

#include "composition/profile_module.h"
#include "composition/spaces_module.h"
#include "core/di/service_locator.h"

namespace vintorra {

// The users area: profiles, uploads and device sessions, then the space-tags request of the
// signed-in user, which the spaces area uses. (The chat-upload queue joins with the composer.)
void registerUserDependencies(ServiceLocator &locator) {
    registerProfileDependencies(locator);
    registerUserSpaceTagsDependencies(locator);
}

} // namespace vintorra
