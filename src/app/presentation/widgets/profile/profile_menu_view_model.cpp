/*
 * Builds the menu model's dependencies from the service registry and the desktop's link handler.
 * The auth port is fetched without a check and so must be registered first, while the account
 * actions and the configuration are optional.
 */
#include "presentation/widgets/profile/profile_menu_view_model.h"

#include "core/config/api_config.h"
#include "core/di/service_locator.h"
#include "presentation/providers/account_session_actions.h"
#include "presentation/screens/auth/auth_port.h"

#include <QDesktopServices>

namespace vintorra {

namespace {

// Gives the sign-out function a finished task to return when there are no account actions.
QCoro::Task<> nothingToDo() { co_return; }

ProfileMenuModel::Dependencies registeredMenuDependencies() {
    auto &locator = ServiceLocator::instance();
    AccountSessionActions *actions =
        locator.isRegistered<AccountSessionActions>() ? &locator.get<AccountSessionActions>() : nullptr;
    // Without a configuration the link stays empty, and select() then opens nothing.
    const QString support = locator.isRegistered<ApiConfig>() ? locator.get<ApiConfig>().supportChatUrl : QString();
    return {locator.get<AuthPort>(),
            [actions]() -> QCoro::Task<> {
                // The lambda passes the task on without being a coroutine itself, so no suspended
                // frame depends on its capture.
                if (actions) return actions->signOut();
                return nothingToDo();
            },
            QUrl(support),
            [](const QUrl &url) { return QDesktopServices::openUrl(url); }};
}

} // namespace

ProfileMenuViewModel::ProfileMenuViewModel(QObject *parent) : ProfileMenuModel(registeredMenuDependencies(), parent) {}

} // namespace vintorra
