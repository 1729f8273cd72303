/*
 * Registers the appearance repository, the native appearance service, the provider built on both
 * and the CaretRest; StorageRepository has to be in the locator beforehand, since it is looked up
 * at once.
 */
#include "composition/modules.h"

#include "core/di/service_locator.h"
#include "data/repositories/appearance_repository_impl.h"
#include "domain/repositories/storage_repository.h"
#include "platform/native_appearance_service.h"
#include "presentation/providers/appearance_provider.h"
#include "presentation/services/caret_rest.h"

namespace vintorra {

void registerAppearanceDependencies(ServiceLocator &locator) {
    // The empty deleter makes this a non-owning pointer: releasing it destroys nothing, so the
    // storage must outlive the repository.
    auto repository = std::make_shared<AppearanceRepositoryImpl>(
        std::shared_ptr<StorageRepository>(&locator.get<StorageRepository>(), [](StorageRepository *) {}));
    locator.registerSingleton<AppearanceRepository>(repository);
    auto nativeService = std::make_shared<NativeAppearanceService>();
    locator.registerSingleton<NativeAppearanceServiceInterface>(nativeService);
    locator.registerSingleton<AppearanceProvider>(std::make_shared<AppearanceProvider>(nativeService, repository));
    locator.registerSingleton<CaretRest>(std::make_shared<CaretRest>());
}

} // namespace vintorra
