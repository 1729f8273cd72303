#include "domain/entities/thread_info.h"

#include "core/utils/date_time_parser.h"
#include "core/utils/json_reader.h"

namespace vintorra {

std::optional<QDateTime> ThreadInfo::parseDateTime(const QJsonValue &value) {
    if (value.isString()) return DateTimeParser::parseIso(value.toString());
    if (value.isObject()) {
        const QJsonValue seconds = value.toObject().value(QLatin1StringView("seconds"));
        if (json::isInteger(seconds)) return QDateTime::fromSecsSinceEpoch(seconds.toInteger(), Qt::UTC);
    }
    return std::nullopt;
}

ThreadInfo ThreadInfo::fromJson(const QJsonObject &json) {
    using namespace vintorra::json;
    ThreadInfo t;
    t.threadId = stringOr(json, QLatin1StringView("thread_id"));
    t.title = stringOr(json, QLatin1StringView("title"));
    t.replyCount = intOr(json, QLatin1StringView("reply_count"));
    t.unreadCount = intOr(json, QLatin1StringView("unread_count"));
    t.lastReadIndex = intOr(json, QLatin1StringView("last_read_index"), -1);
    t.lastAuthorId = optString(json, QLatin1StringView("last_author_id"));
    t.lastAuthorAvatarUrl = optString(json, QLatin1StringView("last_author_avatar_url"));
    t.isPinned = boolOr(json, QLatin1StringView("is_pinned"));
    t.pinnedBy = optString(json, QLatin1StringView("pinned_by"));
    t.pinnedAt = parseDateTime(json.value(QLatin1StringView("pinned_at")));
    t.parentConversationId = optString(json, QLatin1StringView("parent_conversation_id"));
    t.parentConversationName = optString(json, QLatin1StringView("parent_conversation_name"));
    t.updatedAt = parseDateTime(json.value(QLatin1StringView("updated_at")));
    return t;
}

} // namespace vintorra
