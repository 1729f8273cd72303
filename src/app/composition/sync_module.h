#pragma once

namespace vintorra {

class ServiceLocator;

// The catch-up watermarks (SyncStateManager): right after the core module, before the area modules.
void registerSyncStateStore(ServiceLocator &locator);

// The state catch-up (SyncAppStateUseCase), after the area modules, created at once so it hears the
// first connection. It reads the space list through LoadSpacesUseCase and, when the conversations
// area registered its repository, the conversations through their use cases (the sync use case is
// registered here, after every area).
void registerStateSyncDependencies(ServiceLocator &locator);

} // namespace vintorra
