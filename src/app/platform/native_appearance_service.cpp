#include "platform/native_appearance_service.h"

#include "platform/method_channel.h"

#include <QVariantMap>

namespace vintorra {

namespace {
// Built outside the coroutine: GCC 12 mishandles QStringLiteral temporaries inside coroutine frames.
QVariantMap modeArgument(ThemeMode mode) { return QVariantMap{{QStringLiteral("mode"), themeModeName(mode)}}; }
const QString kMethod = QStringLiteral("setThemeMode");
} // namespace

QCoro::Task<> NativeAppearanceService::setThemeMode(ThemeMode mode) {
    const MethodChannel channel(QString::fromLatin1(kChannelName));
    try {
        co_await channel.invokeMethod(kMethod, modeArgument(mode));
    } catch (...) {
        // Unserved on this host, or refused: the theme still changes inside the client.
    }
}

} // namespace vintorra
