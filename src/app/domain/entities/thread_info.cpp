/*
 * Reads a thread summary from JSON, writes it back and makes changed copies. The two time fields
 * go through parseDateTime, which accepts two wire forms, while toJson writes just one of them, so
 * a time read from the map form goes out as text.
 */
#include "domain/entities/thread_info.h"

#include "core/utils/date_time_parser.h"
#include "core/utils/json_reader.h"
#include "domain/entities/wire_time.h"

namespace vintorra {

// A missing key arrives here as an undefined value, which is neither text nor object, and so ends
// as none like any other unusable value.
std::optional<QDateTime> ThreadInfo::parseDateTime(const QJsonValue &value) {
    if (value.isString()) return DateTimeParser::parseIso(value.toString());
    if (value.isObject()) {
        const QJsonValue seconds = value.toObject().value(QLatin1StringView("seconds"));
        // For example {"seconds": 86400} becomes 1970-01-02 00:00 UTC. Other keys of the map are
        // ignored.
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
    // The fallback must stay -1, in step with the field's default: 0 would be taken for a read
    // position instead of "nothing read".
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

QJsonObject ThreadInfo::toJson() const {
    // Writes none as an explicit null, so the key stays in the object.
    const auto text = [](const std::optional<QString> &v) { return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null); };
    return {{"thread_id", threadId},
            {"title", title},
            {"reply_count", replyCount},
            {"unread_count", unreadCount},
            {"last_read_index", lastReadIndex},
            {"last_author_id", text(lastAuthorId)},
            {"last_author_avatar_url", text(lastAuthorAvatarUrl)},
            {"is_pinned", isPinned},
            {"pinned_by", text(pinnedBy)},
            {"pinned_at", wireTimeOrNull(pinnedAt)},
            {"parent_conversation_id", text(parentConversationId)},
            {"parent_conversation_name", text(parentConversationName)},
            {"updated_at", wireTimeOrNull(updatedAt)}};
}

// An argument of none keeps the current value, so this method can replace lastAuthorId but cannot
// clear it. Fields without a parameter, such as the pin state and the times, are carried over
// unchanged.
ThreadInfo ThreadInfo::copyWith(std::optional<QString> newTitle, std::optional<qint64> newReplyCount,
                                std::optional<qint64> newUnreadCount, std::optional<qint64> newLastReadIndex,
                                std::optional<QString> newLastAuthorId) const {
    ThreadInfo t = *this;
    if (newTitle) t.title = *newTitle;
    if (newReplyCount) t.replyCount = *newReplyCount;
    if (newUnreadCount) t.unreadCount = *newUnreadCount;
    if (newLastReadIndex) t.lastReadIndex = *newLastReadIndex;
    if (newLastAuthorId) t.lastAuthorId = newLastAuthorId;
    return t;
}

} // namespace vintorra
