#pragma once

#include "domain/entities/rtc_call_state.h"
#include "domain/services/media/media_stream.h"

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

namespace vintorra::callcontrols {

// The buttons of the call's controls row, in the order they are drawn.
enum class Control { decline, accept, mic, camera, effects, screenShare, sounds, hangUp, settings, switchCamera };

QString controlName(Control control);

struct Inputs {
    RtcCallStatus status{};
    bool isMicMuted = false;
    bool isCameraPaused = false;
    bool isScreenSharing = false;
    bool isVideoEffectActive = false;
    bool showSoundboardButton = false;
    bool isSoundboardMuted = false;
    // Something opens the sounds panel; without it the sounds button is shown disabled.
    bool soundboardReady = false;
    QString soundboardTooltip;
};

// One button as drawn. `active` means the medium is being sent (or the control is on): an inactive
// media button is red, so red always means "not sent".
struct ControlState {
    Control control{};
    bool active = true;
    bool enabled = true;
    QString icon;
    QString tooltip;
    bool operator==(const ControlState &other) const = default;
};

// A ringing call offers decline and accept only; every other status the full row.
QList<ControlState> controlsFor(const Inputs &inputs);

} // namespace vintorra::callcontrols

namespace vintorra::audiolevel {

// One 16 ms frame of the level bar: a fast rise (35 % of the way) and a slow fall (15 %), snapped to
// 0 below 0.02 so a silent microphone shows an empty bar.
double nextDisplayLevel(double display, double target);
// The bar's fill: green up to 0.6, blending to orange at 0.85 and to red at 1.
QColor levelColour(double level);

} // namespace vintorra::audiolevel

namespace vintorra::devicepicker {

// The closed picker's text: the selected device's label, else the placeholder.
QString closedLabel(const QList<MediaDeviceInfo> &devices, const std::optional<QString> &selectedId,
                    const QString &placeholder);

struct Item {
    QString deviceId;
    QString label;
    bool selected = false;
    bool operator==(const Item &other) const = default;
};
// One item per device in list order; an empty label reads as the placeholder.
QList<Item> items(const QList<MediaDeviceInfo> &devices, const std::optional<QString> &selectedId, const QString &placeholder);

} // namespace vintorra::devicepicker
