/*
 * Connects the deletion flow to the objects in the service locator. The session and the navigator
 * are looked up once, when the model is built, and captured as plain pointers by the callbacks. A
 * missing one is held as null and each callback copes with it, so the model can also be built
 * without them.
 */
#include "presentation/screens/profile/delete_account_flow_screen_model.h"

#include "core/di/service_locator.h"
#include "presentation/navigation/navigator.h"
#include "presentation/providers/account_session_actions.h"

namespace vintorra {

namespace {

DeleteAccountFlowModel::Actions registeredActions() {
    auto &locator = ServiceLocator::instance();
    AccountSessionActions *session =
        locator.isRegistered<AccountSessionActions>() ? &locator.get<AccountSessionActions>() : nullptr;
    DeleteAccountFlowModel::Actions actions;
    actions.deleteAccount = [session](QString password) -> QCoro::Task<std::optional<AccountDeleteResult>> {
        // Without a session the result has no value, and lastError below gives an empty text, so
        // the flow shows its generic connection message.
        if (!session) co_return std::nullopt;
        co_return co_await session->deleteAccount(password);
    };
    actions.lastError = [session] { return session ? session->lastError() : QString(); };
    actions.signOut = [session]() -> QCoro::Task<> {
        if (session) co_await session->signOut();
    };
    Navigator *navigator = locator.isRegistered<Navigator>() ? &locator.get<Navigator>() : nullptr;
    actions.opensSpaceSettings = [session, navigator](QString id) {
        // The null checks come first because the later operands dereference both pointers.
        return session && navigator && navigator->hasPage(QStringLiteral("EditSpaceScreen")) && session->isOwnSpace(id);
    };
    return actions;
}

} // namespace

DeleteAccountFlowScreenModel::DeleteAccountFlowScreenModel(QObject *parent)
    : DeleteAccountFlowModel(registeredActions(), parent) {}

} // namespace vintorra
