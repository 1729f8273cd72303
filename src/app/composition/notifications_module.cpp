#include "composition/modules.h"

#include "core/di/service_locator.h"

namespace vintorra {

// The notifications (toasts, push, badges) area. Its registrations join here as the feature lands.
void registerNotificationsDependencies(ServiceLocator &locator) { Q_UNUSED(locator); }

} // namespace vintorra
