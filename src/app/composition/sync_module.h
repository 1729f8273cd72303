#pragma once

namespace vintorra {

class ServiceLocator;

// The catch-up watermarks (SyncStateManager): right after the core module, before the area modules.
void registerSyncStateStore(ServiceLocator &locator);

// The state catch-up (SyncAppStateUseCase), after the area modules, created at once so it hears the
// first connection. It reads the space list through LoadSpacesUseCase; the conversation reads
// join when the conversations area registers its use cases.
void registerStateSyncDependencies(ServiceLocator &locator);

} // namespace vintorra
