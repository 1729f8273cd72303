#pragma once

#include "data/services/soundboard/soundboard_audio_service.h"
#include "domain/entities/rtc_call_state.h"

#include <QList>
#include <QString>

#include <optional>

namespace vintorra {

struct Conversation;

// Which call the soundboard serves, in which space, and whether the user may play there.
struct SoundboardBinding {
    bool active = false;
    std::optional<QString> roomId;
    std::optional<QString> spaceId;
    bool canPlay = false;
    bool operator==(const SoundboardBinding &) const = default;
};

// The output the call plays on, and the outputs the call engine knows, in its order.
struct SoundboardRoute {
    std::optional<QString> selectedOutputId;
    QList<SoundboardOutputDevice> devices;
    bool operator==(const SoundboardRoute &) const = default;
};

// What the binding needs to know of the call.
struct SoundboardCallFacts {
    RtcCallStatus status = RtcCallStatus::idle;
    std::optional<QString> roomId;
    bool isInVoiceChannel = false;
};

// Whose permissions the permission holder last loaded, and whether they allow the soundboard.
struct SoundboardPermissionFacts {
    std::optional<QString> spaceId;
    bool canUseSoundboard = false;
};

namespace soundboardbinding {

// The space of the voice channel with this id among the known ones; none for an unknown channel
// or one without a space.
std::optional<QString> voiceChannelSpaceId(const QList<Conversation> &voiceChannels, const std::optional<QString> &conversationId);

// Inactive unless the call is active with a room. A voice channel's call belongs to the channel's
// space (the selected space when the channel is not known) and may play only with that space's
// permission; a direct call belongs to no space and may always play.
SoundboardBinding build(const SoundboardPermissionFacts &permission, const SoundboardCallFacts &call,
                        const std::optional<QString> &selectedSpaceId, const std::optional<QString> &voiceChannelSpaceId);

} // namespace soundboardbinding

} // namespace vintorra
