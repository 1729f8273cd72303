#include "composition/sync_module.h"

#include "core/config/api_config.h"
#include "composition/module_helpers.h"
#include "core/di/service_locator.h"
#include "core/events/event_bus.h"
#include "core/logging/logger_interface.h"
#include "core/utils/clock.h"
#include "core/utils/random_source.h"
#include "domain/repositories/conversation_repository.h"
#include "domain/use_cases/conversations/get_pinned_threads_use_case.h"
#include "domain/use_cases/conversations/load_conversations_use_case.h"
#include "domain/use_cases/conversations/load_direct_chats_use_case.h"
#include "domain/use_cases/conversations/sync_conversations_use_case.h"
#include "domain/use_cases/spaces/load_spaces_use_case.h"
#include "domain/use_cases/sync/sync_app_state_use_case.h"
#include "domain/use_cases/sync/sync_state_manager.h"

namespace vintorra {

void registerSyncStateStore(ServiceLocator &locator) {
    locator.registerSingleton<SyncStateManager>(std::make_shared<SyncStateManager>());
    joinSessionScope<SyncStateManager>(locator);
}

void registerStateSyncDependencies(ServiceLocator &locator) {
    std::function<QCoro::Task<Result<QList<Space>>>()> loadSpaces;
    if (locator.isRegistered<LoadSpacesUseCase>()) {
        // Looks the use case up on each call, so its factory does not run until spaces are first
        // loaded.
        loadSpaces = [&locator]() { return locator.get<LoadSpacesUseCase>().execute(); };
    } else {
        // Without a spaces area the catch-up sees a successful, empty list rather than an error.
        // This lambda is itself a coroutine, and it captures nothing, so a suspended task cannot
        // refer to a destroyed closure.
        loadSpaces = []() -> QCoro::Task<Result<QList<Space>>> { co_return Result<QList<Space>>::success({}); };
    }
    // Starts from the set for a client without conversations; the block below overwrites four of
    // its callables when the repository exists.
    CatchUpSources sources = CatchUpSources::noConversationFeature(std::move(loadSpaces));
    if (locator.isRegistered<ConversationRepository>()) {
        locator.registerFactory<SyncConversationsUseCase>(
            [&locator] { return std::make_shared<SyncConversationsUseCase>(locator.get<ConversationRepository>()); });
        // The repository's presence is taken to mean the whole conversations area is there: these
        // lookups throw if one of its use cases is missing. The callables capture the resulting
        // references, so the registry must keep these objects for as long as the callables are
        // used.
        auto &sync = locator.get<SyncConversationsUseCase>();
        auto &conversations = locator.get<LoadConversationsUseCase>();
        auto &chats = locator.get<LoadDirectChatsUseCase>();
        auto &threads = locator.get<GetPinnedThreadsUseCase>();
        sources.syncConversations = [&sync](QString spaceId, QString since) { return sync.execute(spaceId, since); };
        sources.loadConversations = [&conversations](QString spaceId, QStringList types) {
            return conversations.execute(spaceId, types);
        };
        sources.loadDirectChats = [&chats](QString spaceId) { return chats.execute(spaceId); };
        sources.getThreads = [&threads](QString filter, QString spaceId) { return threads.execute(filter, spaceId); };
    }
    locator.registerSingleton<SyncAppStateUseCase>(std::make_shared<SyncAppStateUseCase>(
        std::move(sources), locator.get<SyncStateManager>(),
        locator.get<EventBus>(), locator.get<ApiConfig>(), locator.get<LoggerInterface>(), locator.get<Clock>(),
        locator.get<Random>()));
    joinSessionScope<SyncAppStateUseCase>(locator);
}

} // namespace vintorra
