#include "composition/modules.h"

#include "core/di/service_locator.h"

namespace vintorra {

// The conversations (lists, threads, details) area. Its registrations join here as the feature lands.
void registerConversationsDependencies(ServiceLocator &locator) { Q_UNUSED(locator); }

} // namespace vintorra
