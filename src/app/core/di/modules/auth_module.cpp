#include "core/di/modules/modules.h"

#include "core/di/service_locator.h"
#include "presentation/navigation/session_state_source.h"

namespace vintorra {

// The accounts area (sign-in state, tokens, account use cases, the connection status holder). Its
// registrations join here as the feature lands.
void registerAuthDependencies(ServiceLocator &locator) {
    // What the start screens read of the sign-in state; replaced by the adapter over the
    // authentication state holder when that lands.
    locator.registerSingleton<SessionStateSource>(std::make_shared<SignedOutSessionSource>());
}

} // namespace vintorra
