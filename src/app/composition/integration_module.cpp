#include "composition/modules.h"

#include "composition/module_helpers.h"
#include "core/config/api_config.h"
#include "core/logging/api_logger.h"
#include "data/datasources/websocket/websocket_client.h"
#include "data/repositories/integration_bot_repository_impl.h"
#include "domain/use_cases/integration/load_commands_use_case.h"
#include "presentation/providers/integration_bots_provider.h"

namespace vintorra {

// The integrations area: the bots' repository with the command list the composer offers after "/",
// and the bots holder that keeps it.
void registerIntegrationDependencies(ServiceLocator &locator) {
    locator.registerSingleton<IntegrationBotRepository>(std::make_shared<IntegrationBotRepositoryImpl>(
        locator.get<WebSocketClient>(), locator.get<ApiConfig>(), locator.get<ApiLogger>()));
    registerUseCaseOn<LoadCommandsUseCase, IntegrationBotRepository>(locator);
    locator.registerFactory<IntegrationBotsProvider>(
        [&locator] { return std::make_shared<IntegrationBotsProvider>(locator.get<LoadCommandsUseCase>()); });
    joinSessionScope<IntegrationBotsProvider>(locator);
}

} // namespace vintorra
