#include "domain/entities/conversation.h"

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
    for (auto type : {ConversationType::chat, ConversationType::channel, ConversationType::thread, ConversationType::voice})
        if (lower == conversationTypeName(type)) return type;
    return ConversationType::chat;
}

Conversation Conversation::fromJson(const QJsonObject &json) {
    using namespace vintorra::json;
    auto bounded = [&](const char *key, qint64 max) {
        return std::clamp<qint64>(intOr(json, QLatin1StringView(key)), 0, max);
    };
    Conversation c;
    c.id = optString(json, QLatin1StringView("conversation_id"))
               .value_or(stringOr(json, QLatin1StringView("thread_id")));
    c.spaceId = stringOr(json, QLatin1StringView("space_id"));
    c.name = stringOr(json, QLatin1StringView("name"), QStringLiteral("Unnamed"));
    c.type = conversationTypeFromString(optString(json, QLatin1StringView("type")));
    c.isPublic = boolOr(json, QLatin1StringView("is_public"));
    c.isDirect = boolOr(json, QLatin1StringView("is_direct"));
    c.parentId = optString(json, QLatin1StringView("parent_id"));
    c.unreadCount = bounded("unread_count", 9999);
    c.mentionCount = bounded("mention_count", 9999);
    if (auto runtime = optObject(json, QLatin1StringView("voice_runtime"))) c.voiceRuntime = VoiceRuntime::fromJson(*runtime);
    return c;
}

QString Conversation::toString() const {
    return QStringLiteral("Conversation(id: %1, name: %2, unread: %3)").arg(id, name).arg(unreadCount);
}

} // namespace vintorra
