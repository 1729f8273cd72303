#include "composition/modules.h"

#include "core/di/service_locator.h"

namespace vintorra {

// The integrations (bots, webhooks, polls, interactive content) area. Its registrations join here as the feature lands.
void registerIntegrationDependencies(ServiceLocator &locator) { Q_UNUSED(locator); }

} // namespace vintorra
