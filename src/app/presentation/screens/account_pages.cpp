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
}

} // namespace vintorra
