/*
 * Serves two call dialogs. One model derives its question from the provider's current activity
 * each time it is read and stores no copy; the other starts and ends the observing of camera
 * effects. For the latter, opened() and closed() form a pair guarded by m_observing, and the
 * destructor closes whatever is still open.
 */
#include "presentation/widgets/calls/media_switch_model.h"

#include "core/di/service_locator.h"
#include "core/utils/task.h"
#include "presentation/providers/calls/rtc_provider.h"
#include "presentation/providers/video_effects_provider.h"

#include <QDebug>
#include <QDesktopServices>
#include <QUrl>

namespace vintorra {

namespace mediaswitch {

Texts textsFor(MediaActivityType activity) {
    switch (activity) {
    case MediaActivityType::voiceChannel:
        return {QStringLiteral("Покинуть голосовой канал?"), QStringLiteral("Для начала звонка необходимо покинуть голосовой канал."),
                QStringLiteral("Покинуть и позвонить")};
    case MediaActivityType::privateCall:
        return {QStringLiteral("Завершить звонок?"), QStringLiteral("Для присоединения необходимо завершить текущий звонок."),
                QStringLiteral("Завершить и позвонить")};
    // Leaves the switch for the room texts below, which also serve as the answer for a value
    // outside the listed ones, so the function returns texts on every path.
    case MediaActivityType::room: break;
    }
    return {QStringLiteral("Покинуть комнату?"), QStringLiteral("Для присоединения необходимо покинуть текущую комнату."),
            QStringLiteral("Покинуть и присоединиться")};
}

} // namespace mediaswitch

MediaSwitchModel::MediaSwitchModel(QObject *parent) : MediaSwitchModel(ServiceLocator::instance().find<RtcProvider>(), parent) {}

MediaSwitchModel::MediaSwitchModel(RtcProvider *provider, QObject *parent) : QObject(parent), m_provider(provider) {
    // The properties are computed on reading, so forwarding the signal is enough to refresh them;
    // there is nothing to update here.
    if (provider) connect(provider, &RtcProvider::callChanged, this, &MediaSwitchModel::changed);
}

std::optional<MediaActivityType> MediaSwitchModel::activity() const {
    // Without a provider there is no activity, so mustAsk() is false and a call goes ahead without
    // a question.
    return m_provider ? m_provider->currentMediaActivityType() : std::nullopt;
}

mediaswitch::Texts MediaSwitchModel::texts() const {
    const std::optional<MediaActivityType> now = activity();
    // The texts are empty exactly when mustAsk() is false, as both rest on activity().
    return now ? mediaswitch::textsFor(*now) : mediaswitch::Texts{};
}

VideoEffectsSheetModel::VideoEffectsSheetModel(QObject *parent)
    : VideoEffectsSheetModel(ServiceLocator::instance().find<VideoEffectsProvider>(), parent) {}

VideoEffectsSheetModel::VideoEffectsSheetModel(VideoEffectsProvider *effects, QObject *parent)
    : QObject(parent), m_effects(effects) {}

// Ends the observing when the dialog is destroyed without a closed() call; after a regular close
// this does nothing.
VideoEffectsSheetModel::~VideoEffectsSheetModel() { closed(); }

bool VideoEffectsSheetModel::canOpenCameraSettings() {
#ifdef Q_OS_WIN
    return true;
#else
    // Background blur is the camera settings' business only on Windows; elsewhere no such page.
    return false;
#endif
}

void VideoEffectsSheetModel::opened() {
    // A repeated opening is ignored, so a single closed() is enough to balance it. Without a
    // provider the flag stays false and closed() has nothing to stop.
    if (!m_effects || m_observing) return;
    m_observing = true;
    m_effects->requestRefresh();
}

void VideoEffectsSheetModel::closed() {
    // std::exchange reads the flag and clears it in one step, so of closed() followed by the
    // destructor only the first call reaches stopObserving().
    if (!m_effects || !std::exchange(m_observing, false)) return;
    spawn(m_effects->stopObserving(), "stop observing camera effects");
}

void VideoEffectsSheetModel::openCameraSettings() {
    // The settings address below exists on Windows only, so other platforms return before trying
    // it.
    if (!canOpenCameraSettings()) return;
    if (!QDesktopServices::openUrl(QUrl(QStringLiteral("ms-settings:camera"))))
        qDebug().noquote() << "VideoEffectsSheet: camera settings could not be opened";
}

} // namespace vintorra
