#include "presentation/screens/auth/auth_screen_models.h"

#include "core/di/service_locator.h"
#include "core/utils/clock.h"
#include "presentation/screens/auth/auth_port.h"

namespace vintorra {

LoginScreenModel::LoginScreenModel(QObject *parent) : LoginModel(getIt<AuthPort>(), parent) {}

PasswordRecoveryScreenModel::PasswordRecoveryScreenModel(QObject *parent)
    : PasswordRecoveryModel(getIt<AuthPort>(), getIt<Clock>(), parent) {}

EmailVerificationScreenModel::EmailVerificationScreenModel(QObject *parent)
    : EmailVerificationModel(getIt<AuthPort>(), parent) {}

} // namespace vintorra
