#include "composition/modules.h"

#include "composition/module_helpers.h"
#include "core/config/api_config.h"
#include "core/logging/api_logger.h"
#include "data/datasources/websocket/websocket_client.h"
#include "data/repositories/meme_repository_impl.h"
#include "domain/use_cases/memes/get_meme_categories_use_case.h"
#include "domain/use_cases/memes/get_recent_memes_use_case.h"
#include "domain/use_cases/memes/get_trending_memes_use_case.h"
#include "domain/use_cases/memes/record_meme_usage_use_case.h"
#include "domain/use_cases/memes/search_memes_use_case.h"
#include "domain/use_cases/memes/toggle_meme_favorite_use_case.h"

namespace vintorra {

// The meme catalogue: the repository and its use cases. The tab holders are not registered: each
// media picker makes its own, and offers memes only while `SearchMemesUseCase` is registered.
void registerMemeDependencies(ServiceLocator &locator) {
    locator.registerSingleton<MemeRepository>(std::make_shared<MemeRepositoryImpl>(
        locator.get<WebSocketClient>(), locator.get<ApiConfig>(), locator.get<ApiLogger>()));
    registerUseCaseOn<SearchMemesUseCase, MemeRepository>(locator);
    registerUseCaseOn<GetTrendingMemesUseCase, MemeRepository>(locator);
    registerUseCaseOn<GetMemeCategoriesUseCase, MemeRepository>(locator);
    registerUseCaseOn<ToggleMemeFavoriteUseCase, MemeRepository>(locator);
    registerUseCaseOn<GetRecentMemesUseCase, MemeRepository>(locator);
    registerUseCaseOn<RecordMemeUsageUseCase, MemeRepository>(locator);
}

} // namespace vintorra
