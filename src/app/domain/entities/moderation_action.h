#pragma once

#include <QString>

namespace vintorra {

// What a moderator does to a participant; the wire names are "mute_audio", "mute_video",
// "mute_screen" and "kick".
enum class ModerationAction { muteAudio, muteVideo, muteScreen, kick };

inline QString moderationActionWireName(ModerationAction action) {
    switch (action) {
    case ModerationAction::muteAudio: return QStringLiteral("mute_audio");
    case ModerationAction::muteVideo: return QStringLiteral("mute_video");
    case ModerationAction::muteScreen: return QStringLiteral("mute_screen");
    case ModerationAction::kick: break;
    }
    return QStringLiteral("kick");
}

} // namespace vintorra
