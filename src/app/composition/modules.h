#pragma once

#include <functional>
#include <vector>

namespace vintorra {

class ServiceLocator;
struct ApiConfig;

// One registration function per area. Each registers its area's services, repositories, use cases
// and state holders, in its fixed order; a module may look up only what an earlier module or an
// earlier line of itself registered (factories excepted: they run at their first lookup).
void registerCoreDependencies(ServiceLocator &locator, const ApiConfig &config);
void registerAuthDependencies(ServiceLocator &locator);
void registerUserDependencies(ServiceLocator &locator);
void registerSpacesDependencies(ServiceLocator &locator);
void registerMessagesDependencies(ServiceLocator &locator);
void registerConversationsDependencies(ServiceLocator &locator);
void registerRtcDependencies(ServiceLocator &locator);
// Called by the calls area after the call engine.
void registerSoundboardDependencies(ServiceLocator &locator);
void registerNotificationsDependencies(ServiceLocator &locator);
void registerPresenceDependencies(ServiceLocator &locator);
void registerAppearanceDependencies(ServiceLocator &locator);
void registerPlatformDependencies(ServiceLocator &locator);
void registerMemeDependencies(ServiceLocator &locator);
void registerIntegrationDependencies(ServiceLocator &locator);

struct AreaModule {
    const char *name;
    std::function<void(ServiceLocator &)> registerIn;
};

// The area modules after the core, in registration order: accounts, users, spaces, messages,
// conversations, calls, notifications, presence, appearance, platform, memes, integrations.
std::vector<AreaModule> standardAreaModules();

// Fills the registry, synchronously and in its fixed order. Tests pass their own area modules.
void setupDependencies(ServiceLocator &locator, const ApiConfig &config,
                       const std::function<void(ServiceLocator &, const ApiConfig &)> &coreModule,
                       const std::vector<AreaModule> &areaModules);
void setupDependencies(ServiceLocator &locator, const ApiConfig &config);

} // namespace vintorra
