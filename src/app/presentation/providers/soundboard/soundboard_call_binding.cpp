/*
 * Works out from plain facts which call the soundboard serves, in which space, and whether playing
 * is allowed, without keeping state. Empty ids count as absent throughout.
 */
#include "presentation/providers/soundboard/soundboard_call_binding.h"

#include "domain/entities/conversation.h"

namespace vintorra::soundboardbinding {

namespace {

std::optional<QString> presentText(const std::optional<QString> &text) {
    if (!text || text->isEmpty()) return std::nullopt;
    return text;
}

} // namespace

std::optional<QString> voiceChannelSpaceId(const QList<Conversation> &voiceChannels, const std::optional<QString> &conversationId) {
    if (!presentText(conversationId)) return std::nullopt;
    for (const Conversation &channel : voiceChannels)
        if (channel.id == *conversationId) return presentText(channel.spaceId);
    return std::nullopt;
}

SoundboardBinding build(const SoundboardPermissionFacts &permission, const SoundboardCallFacts &call,
                        const std::optional<QString> &selectedSpaceId, const std::optional<QString> &voiceChannelSpaceId) {
    const std::optional<QString> room = presentText(call.roomId);
    if (call.status != RtcCallStatus::active || !room) return {};
    // Playing starts out allowed for the direct call; the voice channel branch below replaces that
    // value.
    SoundboardBinding binding{true, room, std::nullopt, true};
    if (call.isInVoiceChannel) {
        binding.spaceId = presentText(voiceChannelSpaceId) ? voiceChannelSpaceId : presentText(selectedSpaceId);
        // The space has to be present first, because two absent ids would compare equal.
        // Permissions last loaded for another space count as none.
        binding.canPlay = binding.spaceId && binding.spaceId == presentText(permission.spaceId) && permission.canUseSoundboard;
    }
    return binding;
}

} // namespace vintorra::soundboardbinding
