/*
 * Holds the rules behind the call controls as functions without stored state: which buttons a
 * status offers, how the microphone bar moves and is coloured, and how device lists become picker
 * text. The models call them with copied state and pass the results to QML, so each rule depends
 * on its arguments alone, apart from the theme colours. The bar's caller keeps the displayed level
 * and feeds it back in on the next frame.
 */
#include "presentation/widgets/calls/call_controls_rules.h"

#include "domain/entities/rtc_call_state.h"
#include "theme/app_theme.h"
#include "theme/color_lerp.h"

#include <algorithm>

namespace vintorra::callcontrols {

// These strings travel to QML with each button and return in CallControlsModel::activate(), which
// compares them literally; renaming one here alone would leave its button dead.
QString controlName(Control control) {
    switch (control) {
    case Control::decline: return QStringLiteral("decline");
    case Control::accept: return QStringLiteral("accept");
    case Control::mic: return QStringLiteral("mic");
    case Control::camera: return QStringLiteral("camera");
    case Control::effects: return QStringLiteral("effects");
    case Control::screenShare: return QStringLiteral("screenShare");
    case Control::sounds: return QStringLiteral("sounds");
    case Control::hangUp: return QStringLiteral("hangUp");
    case Control::settings: return QStringLiteral("settings");
    case Control::switchCamera: return QStringLiteral("switchCamera");
    }
    // Reached only for a value outside the enum, such as one made by a cast.
    return QString();
}

QList<ControlState> controlsFor(const Inputs &in) {
    if (in.status == RtcCallStatus::incoming)
        return {{Control::decline, true, true, QStringLiteral("call_end"), QStringLiteral("Отклонить")},
                {Control::accept, true, true, QStringLiteral("call"), QStringLiteral("Принять")}};
    QList<ControlState> row;
    // Active is the inverse of muted: a muted microphone gives active false with "mic_off", yet
    // the button stays enabled so it can be unmuted.
    row.append({Control::mic, !in.isMicMuted, true, in.isMicMuted ? QStringLiteral("mic_off") : QStringLiteral("mic"),
                QString()});
    const bool cameraOn = !in.isCameraPaused;
    row.append({Control::camera, cameraOn, true, cameraOn ? QStringLiteral("videocam") : QStringLiteral("videocam_off"),
                QString()});
    // Effects apply to the camera picture, so the button leaves the row while the camera is paused
    // and the later buttons move up one place.
    if (cameraOn)
        row.append({Control::effects, in.isVideoEffectActive, true,
                    in.isVideoEffectActive ? QStringLiteral("blur_on") : QStringLiteral("blur_off"),
                    QStringLiteral("Эффекты камеры")});
    row.append({Control::screenShare, in.isScreenSharing, true,
                in.isScreenSharing ? QStringLiteral("stop_screen_share") : QStringLiteral("screen_share"), QString()});
    // Muting the soundboard changes only the icon; active stays true, and enabled depends on
    // soundboardReady alone.
    if (in.showSoundboardButton)
        row.append({Control::sounds, true, in.soundboardReady,
                    in.isSoundboardMuted ? QStringLiteral("music_off") : QStringLiteral("music_note"), in.soundboardTooltip});
    row.append({Control::hangUp, true, true, QStringLiteral("call_end"), QStringLiteral("Завершить")});
    row.append({Control::settings, true, true, QStringLiteral("settings"), QStringLiteral("Устройства")});
    row.append({Control::switchCamera, true, true, QStringLiteral("cameraswitch"), QStringLiteral("Сменить камеру")});
    return row;
}

} // namespace vintorra::callcontrols

namespace vintorra::audiolevel {

// Each call covers a fixed share of the remaining distance: from 0 towards 1 it gives 0.35, then
// 0.5775. From 0.1 towards 0 it gives 0.085. The snap also applies while rising, so an empty bar
// stays at 0 for targets below about 0.057, as 0.35 of them is under 0.02.
double nextDisplayLevel(double display, double target) {
    const double rate = display < target ? 0.35 : 0.15;
    double next = display + (target - display) * rate;
    if (next < 0.02) next = 0;
    return next;
}

QColor levelColour(double level) {
    const QColor green = AppTheme::online();
    const QColor orange = AppTheme::warning();
    const QColor red = AppTheme::danger();
    if (level <= 0.6) return green;
    // The divisor is the width of the band, so the blend runs from 0 to 1 across it: level 0.725
    // gives 0.5, halfway between green and orange.
    if (level <= 0.85) return lerpColor(green, orange, (level - 0.6) / 0.25);
    // The cap holds the colour at red for levels above 1.
    return lerpColor(orange, red, std::min(1.0, (level - 0.85) / 0.15));
}

} // namespace vintorra::audiolevel

namespace vintorra::devicepicker {

QString closedLabel(const QList<MediaDeviceInfo> &devices, const std::optional<QString> &selectedId,
                    const QString &placeholder) {
    // The placeholder covers three cases: nothing selected, a selected id that is no longer in the
    // list, and a device with an empty label.
    if (!selectedId) return placeholder;
    for (const MediaDeviceInfo &device : devices)
        if (device.deviceId == *selectedId) return device.label.isEmpty() ? placeholder : device.label;
    return placeholder;
}

QList<Item> items(const QList<MediaDeviceInfo> &devices, const std::optional<QString> &selectedId, const QString &placeholder) {
    QList<Item> out;
    for (const MediaDeviceInfo &device : devices)
        out.append({device.deviceId, device.label.isEmpty() ? placeholder : device.label,
                    selectedId && device.deviceId == *selectedId});
    return out;
}

} // namespace vintorra::devicepicker
