#pragma once

namespace vintorra {

class ServiceLocator;

// The spaces area of the registry: the space repository, the use cases of spaces, members, tags
// and permissions, the activity repository, and the state holders (built at once, so the holders
// that listen to server frames and application events do so from the start).
//
// Expects ApiConfig, WebSocketClient, ApiLogger, EventBus, StorageRepository, ConnectionManager and
// Clock (core) and GetUserSpaceTagsUseCase (users) to be registered; a missing one fails at once
// with the registry's error. The invite use cases register here and give the members holder its
// MemberInviter; an
// AvatarUploader must be registered before a space picture is first uploaded.
void registerSpacesDependencies(ServiceLocator &locator);

// The invite-join flow holder (SpaceInviteJoinProvider) over the invite use cases, the desktop
// deep-link handler and the space list, fed the sign-in state by the accounts area's holder when
// there is one. Registered after the deep-link handler and before it reads the arguments.
void registerInviteJoinFlow(ServiceLocator &locator);

// "user.space_tags" and its use case, for the users area to register before the spaces area.
void registerUserSpaceTagsDependencies(ServiceLocator &locator);

} // namespace vintorra
