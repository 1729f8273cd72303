/*
 * Hands the video player's QML address to the registered full-screen host with the video's
 * address, file id and name, or returns false when the address is empty or there is no host.
 */
#include "presentation/widgets/media/video_player_launcher.h"

#include "presentation/services/full_screen_host.h"
#include "presentation/utils/registered_service.h"

namespace vintorra {

namespace {
const QUrl kPlayerScreen(QStringLiteral("qrc:/Vintorra/presentation/widgets/media/VideoPlayerScreen.qml"));
}

bool VideoPlayerLauncher::showFile(const QString &fileId, const QString &fileName, const QString &url) {
    FullScreenHost *host = registeredService<FullScreenHost>();
    if (url.isEmpty() || !host) return false;
    host->show(kPlayerScreen, {{"url", url}, {"fileId", fileId}, {"fileName", fileName}});
    return true;
}

} // namespace vintorra
