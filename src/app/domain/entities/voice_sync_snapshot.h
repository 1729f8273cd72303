#pragma once

#include "domain/entities/voice_sync_active_room.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

namespace vintorra {

// The voice state of a whole space at one moment: its running rooms and when the snapshot was taken.
struct VoiceSyncSnapshot {
    QList<VoiceSyncActiveRoom> activeRooms;  // reply order
    QSet<QString> allActiveConversationIds;
    QDateTime timestamp;  // UTC

    bool operator==(const VoiceSyncSnapshot &other) const = default;
};

} // namespace vintorra
