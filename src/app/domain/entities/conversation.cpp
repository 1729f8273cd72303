/*
 * Reads conversation records from JSON, writes them back under the same keys, and makes and
 * compares copies. Reading clamps the counters, while copyWith takes values as given, so code that
 * counts up must keep to the limits itself. Two comparisons exist side by side: == looks at the
 * id, and isSameSnapshot at the full content.
 */
#include "domain/entities/conversation.h"

#include "core/utils/date_time_parser.h"
#include "core/utils/json_reader.h"

#include <algorithm>

namespace vintorra {

QString conversationTypeName(ConversationType type) {
    switch (type) {
    case ConversationType::chat: return QStringLiteral("chat");
    case ConversationType::channel: return QStringLiteral("channel");
    case ConversationType::thread: return QStringLiteral("thread");
    case ConversationType::voice: return QStringLiteral("voice");
    }
    return QStringLiteral("chat");
}

ConversationType conversationTypeFromString(const std::optional<QString> &text) {
    if (!text) return ConversationType::chat;
    const QString lower = text->toLower();
    // Compares with the names conversationTypeName writes, so both directions share one spelling;
    // a new type must be added to this list too, or its name reads as chat. "Voice" is lowered to
    // "voice" and matches on the last turn.
    for (auto type : {ConversationType::chat, ConversationType::channel, ConversationType::thread, ConversationType::voice})
        if (lower == conversationTypeName(type)) return type;
    return ConversationType::chat;
}

Conversation Conversation::fromJson(const QJsonObject &json) {
    using namespace vintorra::json;
    // Clamping follows the integer read, so a wrong kind still fails instead of becoming 0. With
    // kMaxCount, -3 becomes 0 and 12000 becomes 9999; with kMaxMessageIndex, 12000 stays.
    auto bounded = [&](const char *key, qint64 max) {
        return std::clamp<qint64>(intOr(json, QLatin1StringView(key)), 0, max);
    };
    Conversation c;
    // The argument of value_or is evaluated in any case, so "thread_id" is read even when
    // "conversation_id" is there, and a wrong kind in it fails the record.
    c.id = optString(json, QLatin1StringView("conversation_id"))
               .value_or(stringOr(json, QLatin1StringView("thread_id")));
    c.spaceId = stringOr(json, QLatin1StringView("space_id"));
    c.name = stringOr(json, QLatin1StringView("name"), QStringLiteral("Unnamed"));
    c.type = conversationTypeFromString(optString(json, QLatin1StringView("type")));
    c.isPublic = boolOr(json, QLatin1StringView("is_public"));
    c.isDirect = boolOr(json, QLatin1StringView("is_direct"));
    c.parentId = optString(json, QLatin1StringView("parent_id"));
    QJsonValue created = json.value(QLatin1StringView("created_at"));
    // The second spelling is tried when the first is absent or null. Unreadable text under
    // "created_at" does not lead here; it ends in the current time below.
    if (created.isUndefined() || created.isNull()) created = json.value(QLatin1StringView("createdAt"));
    // Without a usable time, reading the same record twice can give two different times, and
    // isSameSnapshot then sees a change.
    c.createdAt = DateTimeParser::parseNullable(created).value_or(QDateTime::currentDateTime());
    c.unreadCount = bounded("unread_count", kMaxCount);
    c.mentionCount = bounded("mention_count", kMaxCount);
    c.lastMessageIndex = bounded("last_message_index", kMaxMessageIndex);
    c.lastReadIndex = bounded("last_read_index", kMaxMessageIndex);
    c.replyCount = bounded("reply_count", kMaxCount);
    c.reactionCount = bounded("reaction_count", kMaxCount);
    c.replyCursorMsgIndex = bounded("reply_cursor_msg_index", kMaxMessageIndex);
    c.reactionCursorMsgIndex = bounded("reaction_cursor_msg_index", kMaxMessageIndex);
    c.attentionCursorMsgIndex = bounded("attention_cursor_msg_index", kMaxMessageIndex);
    if (auto runtime = optObject(json, QLatin1StringView("voice_runtime"))) c.voiceRuntime = VoiceRuntime::fromJson(*runtime);
    return c;
}

QJsonObject Conversation::toJson() const {
    QJsonObject json{{"conversation_id", id},
            {"space_id", spaceId},
            {"name", name},
            {"type", conversationTypeName(type)},
            {"is_public", isPublic},
            {"is_direct", isDirect},
            {"parent_id", parentId ? QJsonValue(*parentId) : QJsonValue()},
            {"created_at", createdAt.toLocalTime().toString(Qt::ISODateWithMs)},
            {"unread_count", unreadCount},
            {"mention_count", mentionCount},
            {"last_message_index", lastMessageIndex},
            {"last_read_index", lastReadIndex},
            {"reply_count", replyCount},
            {"reaction_count", reactionCount},
            {"reply_cursor_msg_index", replyCursorMsgIndex},
            {"reaction_cursor_msg_index", reactionCursorMsgIndex},
            {"attention_cursor_msg_index", attentionCursorMsgIndex}};
    // Unlike "parent_id", which is written as null when absent, this key is left out altogether.
    if (voiceRuntime) json.insert("voice_runtime", voiceRuntime->toJson());
    return json;
}

Conversation Conversation::copyWith(const Changes &changes) const {
    // Starts from a full copy, so fields that Changes does not offer, such as the reply and
    // reaction cursors, carry over. A given 0 is applied, which is how a counter is cleared.
    Conversation c = *this;
    if (changes.name) c.name = *changes.name;
    if (changes.unreadCount) c.unreadCount = *changes.unreadCount;
    if (changes.mentionCount) c.mentionCount = *changes.mentionCount;
    if (changes.lastMessageIndex) c.lastMessageIndex = *changes.lastMessageIndex;
    if (changes.lastReadIndex) c.lastReadIndex = *changes.lastReadIndex;
    if (changes.replyCount) c.replyCount = *changes.replyCount;
    if (changes.reactionCount) c.reactionCount = *changes.reactionCount;
    if (changes.attentionCursorMsgIndex) c.attentionCursorMsgIndex = *changes.attentionCursorMsgIndex;
    return c;
}

bool Conversation::isSameSnapshot(const Conversation &o) const {
    // A field added to the struct must be added here by hand, or a change in it goes unnoticed by
    // whoever compares snapshots.
    return id == o.id && spaceId == o.spaceId && name == o.name && type == o.type && isPublic == o.isPublic &&
           isDirect == o.isDirect && parentId == o.parentId && createdAt == o.createdAt && unreadCount == o.unreadCount &&
           mentionCount == o.mentionCount && lastMessageIndex == o.lastMessageIndex && lastReadIndex == o.lastReadIndex &&
           replyCount == o.replyCount && reactionCount == o.reactionCount &&
           replyCursorMsgIndex == o.replyCursorMsgIndex && reactionCursorMsgIndex == o.reactionCursorMsgIndex &&
           attentionCursorMsgIndex == o.attentionCursorMsgIndex && voiceRuntime == o.voiceRuntime;
}

QString Conversation::toString() const {
    return QStringLiteral("Conversation(id: %1, name: %2, unread: %3)").arg(id, name).arg(unreadCount);
}

} // namespace vintorra
