#include "domain/entities/space_activity_summary.h"

#include "core/utils/json_reader.h"

namespace vintorra {

SpaceActivitySummary SpaceActivitySummary::fromJson(const QJsonObject &json) {
    using namespace vintorra::json;
    return SpaceActivitySummary{stringOr(json, QLatin1StringView("space_id")),
                                intTruncatedOr(json, QLatin1StringView("unread_count")),
                                intTruncatedOr(json, QLatin1StringView("mention_count")),
                                intTruncatedOr(json, QLatin1StringView("attention_count")),
                                intTruncatedOr(json, QLatin1StringView("active_voice_channels")),
                                intTruncatedOr(json, QLatin1StringView("active_voice_participants"))};
}

QJsonObject SpaceActivitySummary::toJson() const {
    return {{"space_id", spaceId},
            {"unread_count", unreadCount},
            {"mention_count", mentionCount},
            {"attention_count", attentionCount},
            {"active_voice_channels", activeVoiceChannels},
            {"active_voice_participants", activeVoiceParticipants}};
}

QString SpaceActivitySummary::toString() const {
    return QStringLiteral("SpaceActivitySummary(spaceId: %1, unread: %2, mentions: %3, attention: %4, voice: %5)")
        .arg(spaceId)
        .arg(unreadCount)
        .arg(mentionCount)
        .arg(attentionCount)
        .arg(activeVoiceChannels);
}

} // namespace vintorra
