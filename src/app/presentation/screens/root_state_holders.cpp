/*
 * Registers the application's long-lived state holders as QML singletons in the "Vintorra" module,
 * version 1.0. One template does the work for each holder type, and the objects themselves come
 * from the registry.
 */
#include "presentation/screens/root_state_holders.h"

#include "presentation/navigation/qml_singleton.h"
#include "presentation/providers/app_update_provider.h"
#include "presentation/providers/appearance_provider.h"
#include "presentation/providers/auth_provider.h"
#include "presentation/providers/connection_status_provider.h"
#include "presentation/providers/member_profile_provider.h"
#include "presentation/providers/cross_space_activity_provider.h"
#include "presentation/providers/space_members_provider.h"
#include "presentation/providers/space_tags_provider.h"
#include "presentation/providers/presence_provider.h"
#include "presentation/providers/spaces_provider.h"

#include <QQmlEngine>

namespace vintorra {

namespace {

template <typename T>
void provide(const char *name) {
    // Registration only stores the callback; the QML engine calls it when the singleton is first
    // needed. A holder must therefore be obtainable from the registry by then, not at this call.
    qmlRegisterSingletonType<T>("Vintorra", 1, 0, name,
                                [](QQmlEngine *, QJSEngine *) -> QObject * { return qmlSingletonFromRegistry<T>(); });
}

} // namespace

// Must run before QML that uses these names is loaded, since an unregistered type fails to resolve
// there. The string is the name QML sees and has to match what the views write.
void provideStateHolders() {
    // In the root view's order; rows join as their features land.
    provide<AuthProvider>("AuthProvider");
    provide<SpacesProvider>("SpacesProvider");
    provide<SpaceMembersProvider>("SpaceMembersProvider");
    provide<SpaceTagsProvider>("SpaceTagsProvider");
    provide<MemberProfileProvider>("MemberProfileProvider");
    provide<PresenceProvider>("PresenceProvider");
    provide<ConnectionStatusProvider>("ConnectionStatusProvider");
    provide<CrossSpaceActivityProvider>("CrossSpaceActivityProvider");
    provide<AppUpdateProvider>("AppUpdateProvider");
    provide<AppearanceProvider>("AppearanceProvider");
}

} // namespace vintorra
