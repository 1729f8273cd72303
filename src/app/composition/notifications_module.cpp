#include "composition/modules.h"

#include "core/di/service_locator.h"

namespace vintorra {

// The notifications area (toasts, push, badges). This client has none of it, so it registers
// nothing; the module keeps its place in the fixed order of the areas.
void registerNotificationsDependencies(ServiceLocator &locator) { Q_UNUSED(locator); }

} // namespace vintorra
