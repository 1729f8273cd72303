#pragma once

#include <QJsonObject>
#include <QStringList>

namespace vintorra {

// The service's answer to a moderation: the target's media producers it closed. The other keys
// of the reply ("room_id", "target_user_id", "action", "lock_expires_at") are not used, but a
// reply giving one of them as something other than text is refused like any malformed reply.
struct ModerationResult {
    QStringList closedProducerIds;

    // Throws json::JsonTypeError for a key of the wrong kind.
    static ModerationResult fromJson(const QJsonObject &json);

    bool operator==(const ModerationResult &other) const = default;
};

} // namespace vintorra
