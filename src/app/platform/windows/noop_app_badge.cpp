#include "platform/app_badge_service.h"

namespace vintorra {

// Windows shows no count on the application's icon.
std::unique_ptr<AppBadgeService> createAppBadgeService() { return std::make_unique<NoopAppBadgeService>(); }

} // namespace vintorra
