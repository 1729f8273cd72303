/*
 * Fills in the auth models' dependencies from the service locator, so that QML can create each one
 * with no more than a parent. The ports and sources passed by reference are looked up during
 * construction and must be registered by then. The registration flow also takes callbacks, which
 * do their lookups only when they are called.
 */
#include "presentation/screens/auth/auth_screen_models.h"

#include "core/di/service_locator.h"
#include "core/utils/clock.h"
#include "domain/use_cases/auth/wait_for_invitation_activation_use_case.h"
#include "presentation/navigation/navigator.h"
#include "presentation/navigation/session_state_source.h"
#include "presentation/navigation/space_list_source.h"
#include "presentation/screens/auth/auth_port.h"

namespace vintorra {

namespace {
// An immediate success in task form, so the flow awaits the same type whether or not the use case
// is registered.
QCoro::Task<VoidResult> nothingToWaitFor() { co_return VoidResult::success(); }
} // namespace

LoginScreenModel::LoginScreenModel(QObject *parent) : LoginModel(getIt<AuthPort>(), parent) {}

PasswordRecoveryScreenModel::PasswordRecoveryScreenModel(QObject *parent)
    : PasswordRecoveryModel(getIt<AuthPort>(), getIt<Clock>(), parent) {}

EmailVerificationScreenModel::EmailVerificationScreenModel(QObject *parent)
    : EmailVerificationModel(getIt<AuthPort>(), parent) {}

RegisterScreenModel::RegisterScreenModel(QObject *parent) : RegisterModel(getIt<AuthPort>(), parent) {}

// The last callback reads m_pageId through `this` at call time, because QML assigns pageId after
// construction. The base is built before m_pageId is initialised, so it must not call it from its
// constructor.
RegistrationFlowScreenModel::RegistrationFlowScreenModel(QObject *parent)
    : RegistrationFlowModel(
          Dependencies{getIt<AuthPort>(), getIt<SpaceListSource>(),
                       [] {
                           auto &locator = ServiceLocator::instance();
                           if (locator.isRegistered<SessionStateSource>())
                               locator.get<SessionStateSource>().setSpacesLoaded(true);
                       },
                       []() -> QCoro::Task<VoidResult> {
                           auto &locator = ServiceLocator::instance();
                           if (!locator.isRegistered<WaitForInvitationActivationUseCase>())
                               return nothingToWaitFor();
                           return locator.get<WaitForInvitationActivationUseCase>().execute();
                       },
                       [this] { return getIt<Navigator>().isShown(m_pageId); }},
          parent) {}

} // namespace vintorra
