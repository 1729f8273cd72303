#include "composition/modules.h"

#include "core/config/api_config.h"
#include "core/di/service_locator.h"
#include "composition/updater_registration.h"
#include "platform/emoji_data_set.h"

namespace vintorra {

// Platform: the update configuration (the compiled-in one, unless the core module gave another, as
// a test's does), the update service, the update-check use case and the update state holder, in this
// order; the emoji set, read from the system's file when a picker first asks for it.
void registerPlatformDependencies(ServiceLocator &locator) {
    if (!locator.isRegistered<UpdateConfig>())
        locator.registerSingleton<UpdateConfig>(std::make_shared<UpdateConfig>(UpdateConfig::production()));
    registerUpdaterDependencies(locator);
    locator.registerFactory<EmojiDataSet>(
        [] { return std::make_shared<EmojiDataSet>(EmojiDataSet::load(EmojiDataSet::systemFilePath())); });
}

} // namespace vintorra
