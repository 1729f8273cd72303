#include "presentation/screens/account_pages.h"

#include "presentation/navigation/navigator.h"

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
    // Registered with the rest, before the services exist: the pages are opened only later, when
    // the registry has filled, and a name missing here would make the welcome buttons dead.
    page("LoginScreen", "auth/LoginScreen.qml");
    page("PasswordRecoveryFlowScreen", "auth/PasswordRecoveryFlowScreen.qml");
    page("EmailVerificationScreen", "auth/EmailVerificationScreen.qml");
    page("RegisterScreen", "auth/RegisterScreen.qml");
    page("RegistrationFlowScreen", "auth/RegistrationFlowScreen.qml");
}

} // namespace vintorra
