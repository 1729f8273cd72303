#pragma once

namespace vintorra {

class ServiceLocator;

// The profiles and uploads part of the users area: the user, file and session repositories
// (singletons) and factories of their use cases, including the avatar upload as the spaces'
// `AvatarUploader`, and the process-wide member profile holder. Expects ApiConfig, WebSocketClient,
// ApiLogger, EventBus and Clock to be registered.
void registerProfileDependencies(ServiceLocator &locator);

} // namespace vintorra
