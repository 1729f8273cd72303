#include "core/di/modules/modules.h"

#include "core/config/api_config.h"
#include "core/di/service_locator.h"
#include "core/events/event_bus.h"
#include "core/utils/clock.h"
#include "core/utils/random_source.h"
#include "presentation/navigation/sign_out_cleanup.h"

namespace vintorra {

void registerCoreDependencies(ServiceLocator &locator, const ApiConfig &config) {
    // The sources of time and chance every timer, delay and jitter goes through.
    locator.registerSingleton<Clock>(std::make_shared<SystemClock>());
    locator.registerSingleton<Random>(std::make_shared<SystemRandom>());

    // The process-wide bus: the registry hands out the one object, it never owns it.
    locator.registerSingleton<EventBus>(std::shared_ptr<EventBus>(&EventBus::instance(), [](EventBus *) {}));
    locator.registerSingleton<ApiConfig>(std::make_shared<ApiConfig>(config));

    // What the start-up gate clears at sign-out; features fill their slots.
    locator.registerSingleton<SignOutCleanup>(std::make_shared<SignOutCleanup>());
}

} // namespace vintorra
