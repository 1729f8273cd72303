#pragma once

namespace vintorra {

class ServiceLocator;

// The profiles and uploads part of the users area: the user, file and session repositories
// (singletons) and factories of their use cases, including the avatar upload as the spaces'
// `AvatarUploader`. Expects ApiConfig, WebSocketClient and ApiLogger to be registered.
void registerProfileDependencies(ServiceLocator &locator);

} // namespace vintorra
