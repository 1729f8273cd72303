#pragma once

#include "domain/entities/voice_runtime.h"

#include <QString>

namespace vintorra {

// One running room of a voice snapshot; its runtime carries the snapshot time as its sync time.
struct VoiceSyncActiveRoom {
    QString conversationId;
    QString roomId;
    bool isCurrentUserParticipant = false;
    VoiceRuntime runtime;

    bool operator==(const VoiceSyncActiveRoom &other) const = default;
};

} // namespace vintorra
