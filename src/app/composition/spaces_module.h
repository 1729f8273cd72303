#pragma once

namespace vintorra {

class ServiceLocator;

// The spaces area of the registry: the space repository, the use cases of spaces, members, tags
// and permissions, the activity repository, and the state holders (built at once, so the holders
// that listen to server frames and application events do so from the start).
//
// Expects ApiConfig, WebSocketClient, ApiLogger, EventBus, StorageRepository, ConnectionManager and
// Clock (core) and GetUserSpaceTagsUseCase (users) to be registered; a missing one fails at once
// with the registry's error. A MemberInviter (invitations) is used when registered; an
// AvatarUploader must be registered before a space picture is first uploaded.
void registerSpacesDependencies(ServiceLocator &locator);

// "user.space_tags" and its use case, for the users area to register before the spaces area.
void registerUserSpaceTagsDependencies(ServiceLocator &locator);

} // namespace vintorra
