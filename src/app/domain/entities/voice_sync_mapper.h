#pragma once

#include "domain/entities/voice_sync_snapshot.h"

#include <QJsonObject>

namespace vintorra {

class Clock;

// Reads the "voice.sync" reply.
class VoiceSyncMapper {
public:
    VoiceSyncMapper() = delete;

    // "sync_timestamp" as ISO-8601 in UTC; when missing, empty, of another kind or unreadable, the
    // clock's current time. Each room's runtime ("voice_runtime", empty when absent) carries that time.
    static VoiceSyncSnapshot fromJson(const QJsonObject &payload, const Clock *clock = nullptr);
};

} // namespace vintorra
