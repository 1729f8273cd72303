/*
 * Translates the state of the call and its surroundings into calls on the soundboard, in two
 * stages. refresh() reads the sources and overwrites the pending binding and route; apply() runs
 * later from the event loop, compares them with the last ones handed over and passes on only what
 * differs. Both stages share the m_pending and m_last members, so the soundboard must be updated
 * from apply() alone for the comparison to hold.
 */
#include "presentation/providers/soundboard/rtc_soundboard_binder.h"

#include "presentation/providers/calls/rtc_provider.h"
#include "presentation/providers/conversations_provider.h"
#include "presentation/providers/soundboard/soundboard_provider.h"
#include "presentation/providers/space_tags_provider.h"
#include "presentation/providers/spaces_provider.h"

namespace vintorra {

RtcSoundboardBinder::RtcSoundboardBinder(Sources sources, QObject *parent) : QObject(parent), m_sources(sources) {
    connect(&m_sources.calls, &RtcProvider::callChanged, this, &RtcSoundboardBinder::refresh);
    if (m_sources.conversations)
        connect(m_sources.conversations, &ConversationsProvider::listsChanged, this, &RtcSoundboardBinder::refresh);
    if (m_sources.spaces)
        connect(m_sources.spaces, &SpacesProvider::selectedSpaceChanged, this, &RtcSoundboardBinder::refresh);
    if (m_sources.permissions) {
        connect(m_sources.permissions, &SpaceTagsProvider::permissionsChanged, this, &RtcSoundboardBinder::refresh);
        connect(m_sources.permissions, &SpaceTagsProvider::statusChanged, this, &RtcSoundboardBinder::refresh);
    }
    // Picks up a call that was already running before the signals were connected.
    refresh();
}

void RtcSoundboardBinder::refresh() {
    const RtcProvider &calls = m_sources.calls;
    const RtcCallState &state = calls.state();
    SoundboardRoute route{state.selectedAudioOutputId, {}};
    for (const MediaDeviceInfo &device : calls.audioOutputDevices()) route.devices.append({device.deviceId, device.label});

    // The voice channel takes precedence; the conversation of the call state is used only when
    // there is none.
    const std::optional<QString> channel = calls.currentVoiceChannelConversationId() ? calls.currentVoiceChannelConversationId()
                                                                                     : state.conversationId;
    const std::optional<QString> channelSpace =
        m_sources.conversations ? soundboardbinding::voiceChannelSpaceId(m_sources.conversations->voiceChannels(), channel)
                                : std::nullopt;
    std::optional<QString> selectedSpace;
    if (m_sources.spaces && !m_sources.spaces->selectedSpaceId().isEmpty()) selectedSpace = m_sources.spaces->selectedSpaceId();
    SoundboardPermissionFacts permission;
    if (m_sources.permissions) permission = {m_sources.permissions->spaceId(), m_sources.permissions->permissions().canUseSoundboard()};

    m_pendingBinding = soundboardbinding::build(permission, {state.status, state.roomId, calls.isInVoiceChannel()},
                                                selectedSpace, channelSpace);
    m_pendingRoute = std::move(route);
    // Three changes in one round overwrite the pending values three times but queue one apply(),
    // which sees the last.
    if (m_applyScheduled) return;
    m_applyScheduled = true;
    // Queued on this object, so Qt drops the call if the binder is destroyed first.
    QMetaObject::invokeMethod(this, &RtcSoundboardBinder::apply, Qt::QueuedConnection);
}

void RtcSoundboardBinder::apply() {
    m_applyScheduled = false;
    if (!m_pendingBinding || !m_pendingRoute) return;
    SoundboardProvider &soundboard = m_sources.soundboard;
    if (!m_pendingBinding->active) {
        // m_lastBinding starts empty, so the first inactive binding also causes a detach.
        if (m_pendingBinding != m_lastBinding) {
            soundboard.detachCall();
            m_lastBinding = m_pendingBinding;
        }
        // The next call sends its output again, whatever it is.
        m_lastRoute.reset();
        return;
    }
    // Route and binding are compared separately: switching the output during a call sends the new
    // route without attaching again.
    if (m_pendingRoute != m_lastRoute) {
        soundboard.updateAudioRoute(m_pendingRoute->devices, m_pendingRoute->selectedOutputId);
        m_lastRoute = m_pendingRoute;
    }
    if (m_pendingBinding != m_lastBinding) {
        // The dereference relies on an active binding having a roomId.
        soundboard.attachCall(m_pendingBinding->canPlay, *m_pendingBinding->roomId, m_pendingBinding->spaceId);
        m_lastBinding = m_pendingBinding;
    }
}

} // namespace vintorra
