/*
 * Reads a moderation reply, keeping only the closed producers.
 */
#include "domain/entities/moderation_result.h"

#include "core/utils/json_reader.h"

namespace vintorra {

ModerationResult ModerationResult::fromJson(const QJsonObject &json) {
    // The values are discarded; the reads matter only for the type error they can raise.
    for (const char *key : {"room_id", "target_user_id", "action", "lock_expires_at"})
        static_cast<void>(json::optString(json, QLatin1StringView(key)));
    return ModerationResult{json::stringList(json, QLatin1StringView("closed_producer_ids"))};
}

} // namespace vintorra
