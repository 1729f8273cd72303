#pragma once

#include <QString>

namespace vintorra {

// One running room of a voice snapshot. (The call feature adds the room's runtime.)
struct VoiceSyncActiveRoom {
    QString conversationId;
    QString roomId;
    bool isCurrentUserParticipant = false;

    bool operator==(const VoiceSyncActiveRoom &other) const = default;
};

} // namespace vintorra
