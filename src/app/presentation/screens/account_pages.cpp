#include "presentation/screens/account_pages.h"

#include "core/di/service_locator.h"
#include "presentation/navigation/navigator.h"
#include "presentation/screens/auth/auth_port.h"

#include <QUrl>

namespace vintorra {

void registerAccountPages(Navigator &navigator) {
    const auto page = [&navigator](const char *name, const char *path) {
        navigator.registerPage(QString::fromLatin1(name), QUrl(QStringLiteral("qrc:/Vintorra/presentation/screens/") +
                                                               QLatin1String(path)));
    };
    page("EditProfileScreen", "profile/EditProfileScreen.qml");
    page("SecurityScreen", "settings/SecurityScreen.qml");
    page("DebugLogsScreen", "settings/DebugLogsScreen.qml");
    // The sign-in screens stand on the authentication side's AuthPort; without it they stay out
    // rather than fail when opened.
    if (ServiceLocator::instance().isRegistered<AuthPort>()) {
        page("LoginScreen", "auth/LoginScreen.qml");
        page("PasswordRecoveryFlowScreen", "auth/PasswordRecoveryFlowScreen.qml");
        page("EmailVerificationScreen", "auth/EmailVerificationScreen.qml");
        page("RegisterScreen", "auth/RegisterScreen.qml");
        page("RegistrationFlowScreen", "auth/RegistrationFlowScreen.qml");
    }
}

} // namespace vintorra
