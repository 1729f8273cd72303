#include "composition/modules.h"

#include "core/config/api_config.h"
#include "composition/session_scope_check.h"
#include "composition/spaces_module.h"
#include "composition/sync_module.h"
#include "core/di/service_locator.h"
#include "core/events/event_bus.h"
#include "core/session/session_scope.h"
#include "presentation/navigation/desktop_deep_link_handler.h"
#include "presentation/navigation/session_state_source.h"
#include "presentation/navigation/space_list_source.h"
#include "presentation/providers/auth_provider.h"
#include "presentation/services/draft_service.h"

#include <QDebug>

namespace vintorra {

std::vector<AreaModule> standardAreaModules() {
    return {
        {"accounts", registerAuthDependencies},
        {"users", registerUserDependencies},
        {"spaces", registerSpacesDependencies},
        {"messages", registerMessagesDependencies},
        {"conversations", registerConversationsDependencies},
        {"calls", registerRtcDependencies},
        {"notifications", registerNotificationsDependencies},
        {"presence", registerPresenceDependencies},
        {"appearance", registerAppearanceDependencies},
        {"platform", registerPlatformDependencies},
        {"memes", registerMemeDependencies},
        {"integrations", registerIntegrationDependencies},
    };
}

void setupDependencies(ServiceLocator &locator, const ApiConfig &config,
                       const std::function<void(ServiceLocator &, const ApiConfig &)> &coreModule,
                       const std::vector<AreaModule> &areaModules) {
    // First: every object with per-user state joins it as it is registered.
    locator.registerSingleton<SessionScope>(std::make_shared<SessionScope>());
    coreModule(locator, config);
    registerSyncStateStore(locator);
    // Next, before the area modules: the in-memory draft store. A sign-out empties it, and again once
    // the views have closed, since a composer saves its draft as it goes.
    locator.registerSingleton<DraftService>(std::make_shared<DraftService>());
    locator.get<SessionScope>().join(
        QStringLiteral("DraftService"), typeid(DraftService),
        [&locator]() { return locator.get<DraftService>().resetForSignOut(); }, SessionScope::Pass::againAfterViewsClose);

    for (const AreaModule &module : areaModules) {
        // A module whose dependencies are missing is a programming error; it is reported loudly,
        // and the areas after it still register so the window can open.
        try {
            module.registerIn(locator);
        } catch (const std::exception &e) {
            qCritical().noquote() << "Area module" << module.name << "failed to register:" << e.what();
        }
    }
    // The authentication holder is made at its first lookup, and with it the start-up check of the
    // stored session begins. Ask here, so the check starts while the registry is filled (it cannot
    // progress before that is done) and not only when the first screen looks.
    try {
        if (locator.isRegistered<AuthProvider>()) locator.get<AuthProvider>();
    } catch (const std::exception &e) {
        qCritical().noquote() << "The authentication state could not be created:" << e.what();
    }

    // Until an area registers what the start screens read, they see nobody signed in and no
    // spaces.
    if (!locator.isRegistered<SessionStateSource>())
        locator.registerSingleton<SessionStateSource>(std::make_shared<SignedOutSessionSource>());
    if (!locator.isRegistered<SpaceListSource>())
        locator.registerSingleton<SpaceListSource>(std::make_shared<EmptySpaceListSource>());

    // After the area modules: the state catch-up (with the conversations' sync sources when that
    // area registered them), created at once so that it hears the first connection; then the
    // desktop deep-link handler.
    try {
        registerStateSyncDependencies(locator);
    } catch (const std::exception &e) {
        qCritical().noquote() << "State catch-up failed to register:" << e.what();
    }

    locator.registerSingleton<DesktopDeepLinkHandler>(
        std::make_shared<DesktopDeepLinkHandler>(locator.get<EventBus>()));

    // Last: the invite-join state holder, so that its subscriptions exist before the deep-link
    // handler parses the program's arguments.
    try {
        registerInviteJoinFlow(locator);
    } catch (const std::exception &e) {
        qCritical().noquote() << "The invite-join flow failed to register:" << e.what();
    }

    // Nothing that keeps a user's state may be missed by a sign-out; a registration that forgot to
    // join the scope stops the start here.
    requireSessionScopeCoversUserState(locator);
}

void setupDependencies(ServiceLocator &locator, const ApiConfig &config) {
    setupDependencies(locator, config, registerCoreDependencies, standardAreaModules());
}

} // namespace vintorra
