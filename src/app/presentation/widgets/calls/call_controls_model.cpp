/*
 * Connects the call's button row to the call state holder. Reading goes one way: controls() copies
 * the holder's state and the soundboard and effect flags into an Inputs value, and controlsFor
 * turns it into the list drawn by QML. Presses come back through activate(), which either asks the
 * holder to act or emits a signal for the page to handle. The row is rebuilt on each read, so
 * `changed` is what tells QML to read it again.
 */
#include "presentation/widgets/calls/call_controls_model.h"

#include "presentation/providers/calls/rtc_provider.h"
#include "presentation/widgets/calls/call_controls_rules.h"

#include <QVariantMap>

namespace vintorra {

CallControlsModel::CallControlsModel(QObject *parent) : QObject(parent) {}

void CallControlsModel::setProvider(RtcProvider *provider) {
    if (m_provider == provider) return;
    // Drops the old holder's signal first, or its calls would keep refreshing a row that now shows
    // another holder.
    disconnect(m_connection);
    m_provider = provider;
    if (provider) m_connection = connect(provider, &RtcProvider::callChanged, this, &CallControlsModel::changed);
    Q_EMIT providerChanged();
    Q_EMIT changed();
}

bool CallControlsModel::ringing() const { return m_provider && m_provider->state().status == RtcCallStatus::incoming; }

QVariantList CallControlsModel::controls() const {
    callcontrols::Inputs in;
    // Without a holder the call fields keep their Inputs defaults, while the flags set on this
    // model still apply.
    if (m_provider) {
        const RtcCallState &state = m_provider->state();
        in.status = state.status;
        in.isMicMuted = state.isMicMuted;
        in.isCameraPaused = state.isCameraPaused;
        in.isScreenSharing = state.isScreenSharing;
    }
    in.isVideoEffectActive = m_isVideoEffectActive;
    in.showSoundboardButton = m_showSoundboardButton;
    in.isSoundboardMuted = m_isSoundboardMuted;
    in.soundboardReady = m_soundboardReady;
    in.soundboardTooltip = m_soundboardTooltip;
    QVariantList out;
    for (const callcontrols::ControlState &c : callcontrols::controlsFor(in))
        out.append(QVariantMap{{QStringLiteral("control"), callcontrols::controlName(c.control)},
                               {QStringLiteral("active"), c.active},
                               {QStringLiteral("enabled"), c.enabled},
                               {QStringLiteral("icon"), c.icon},
                               {QStringLiteral("tooltip"), c.tooltip}});
    return out;
}

// The names are those controlName() produces, so the two must change together; a name that matches
// no branch does nothing.
void CallControlsModel::activate(const QString &control) {
    // The sounds button opens the soundboard's panel, which needs nothing of the call holder.
    if (control == QLatin1StringView("sounds")) {
        // Checked here as well as in the row's enabled flag, so a press that arrives while no
        // panel is ready is dropped.
        if (m_soundboardReady) Q_EMIT soundboardRequested();
        return;
    }
    if (!m_provider) return;
    if (control == QLatin1StringView("mic")) m_provider->requestToggleMic();
    else if (control == QLatin1StringView("camera")) m_provider->requestToggleCamera();
    else if (control == QLatin1StringView("switchCamera")) m_provider->requestSwitchCamera();
    else if (control == QLatin1StringView("hangUp")) {
        // Exactly one path runs: either the page is told to leave or the holder is, so the call is
        // not left twice.
        if (m_leaveByOwner) Q_EMIT leaveRequested();
        else m_provider->requestLeave();
    }
    else if (control == QLatin1StringView("accept")) m_provider->requestAccept();
    else if (control == QLatin1StringView("decline")) m_provider->requestDecline();
    else if (control == QLatin1StringView("effects")) Q_EMIT videoEffectsRequested();
    else if (control == QLatin1StringView("screenShare")) {
        // A running share stops at once; a new one first asks what to share.
        if (m_provider->isScreenSharing()) m_provider->requestStopScreenShare();
        else Q_EMIT screenShareRequested();
    }
    else if (control == QLatin1StringView("settings")) Q_EMIT deviceSettingsRequested();
}

} // namespace vintorra
