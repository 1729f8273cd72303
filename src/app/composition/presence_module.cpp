/*
 * Wires the presence area into the registry in one pass: the repository over the shared
 * connection, then the use cases against it, then the state holder built from those use cases. The
 * holder's constructor arguments are looked up on the spot, so the connection, configuration,
 * logger, event bus and clock must be registered before this runs.
 */
#include "composition/modules.h"

#include "core/config/api_config.h"
#include "composition/module_helpers.h"
#include "core/events/event_bus.h"
#include "core/logging/api_logger.h"
#include "core/utils/clock.h"
#include "data/datasources/websocket/presence_frame_decoder.h"
#include "data/datasources/websocket/websocket_client.h"
#include "data/repositories/presence_repository_impl.h"
#include "domain/use_cases/presence/get_multiple_presences_use_case.h"
#include "domain/use_cases/presence/set_focus_state_use_case.h"
#include "domain/use_cases/presence/update_last_seen_use_case.h"
#include "presentation/providers/presence_provider.h"

namespace vintorra {

// Presence: repository, the three presence use cases and the presence state holder, in this
// order. The holder is created at once: it hears the first connection.
void registerPresenceDependencies(ServiceLocator &locator) {
    auto &client = locator.get<WebSocketClient>();
    locator.registerSingleton<PresenceRepository>(
        std::make_shared<PresenceRepositoryImpl>(client, locator.get<ApiConfig>(), locator.get<ApiLogger>()));
    registerUseCaseOn<GetMultiplePresencesUseCase, PresenceRepository>(locator);
    registerUseCaseOn<UpdateLastSeenUseCase, PresenceRepository>(locator);
    registerUseCaseOn<SetFocusStateUseCase, PresenceRepository>(locator);
    // These lookups run now, so this has to stay below the three use case registrations. The frame
    // decoder is registered within the same expression and handed straight to the holder.
    auto presence = std::make_shared<PresenceProvider>(
        locator.get<EventBus>(), locator.get<GetMultiplePresencesUseCase>(), locator.get<SetFocusStateUseCase>(),
        locator.get<UpdateLastSeenUseCase>(), registerFrameDecoder<PresenceFrameDecoder>(locator), locator.get<Clock>());
    locator.registerSingleton<PresenceProvider>(presence);
    joinSessionScope<PresenceProvider>(locator);
}

} // namespace vintorra
