/*
 * Reads a direct chat from the service, makes changed copies of it and presents it as a
 * Conversation. The counts and the cursor are bounded once, on reading; copyWith and
 * toConversation pass on the values they are given.
 */
#include "domain/entities/direct_chat.h"

#include "core/utils/json_reader.h"

#include <algorithm>

namespace vintorra {

DirectChat DirectChat::fromJson(const QJsonObject &json) {
    using namespace vintorra::json;
    // Bounds a number to 0..max: -3 becomes 0, and a count above kMaxCount becomes kMaxCount.
    auto bounded = [&](const char *key, qint64 max) {
        return std::clamp<qint64>(intOr(json, QLatin1StringView(key)), 0, max);
    };
    DirectChat chat;
    chat.id = stringOr(json, QLatin1StringView("id"));
    chat.spaceId = stringOr(json, QLatin1StringView("space_id"));
    chat.companion = DirectChatCompanion::fromJson(objectOr(json, QLatin1StringView("companion")));
    chat.unreadCount = bounded("unread_count", Conversation::kMaxCount);
    chat.replyCount = bounded("reply_count", Conversation::kMaxCount);
    chat.reactionCount = bounded("reaction_count", Conversation::kMaxCount);
    chat.attentionCursorMsgIndex = bounded("attention_cursor_msg_index", Conversation::kMaxMessageIndex);
    chat.lastMessage = optObject(json, QLatin1StringView("last_message"));
    return chat;
}

DirectChat DirectChat::copyWith(const Changes &changes) const {
    DirectChat c = *this;
    if (changes.companion) c.companion = *changes.companion;
    if (changes.unreadCount) c.unreadCount = *changes.unreadCount;
    if (changes.replyCount) c.replyCount = *changes.replyCount;
    if (changes.reactionCount) c.reactionCount = *changes.reactionCount;
    if (changes.attentionCursorMsgIndex) c.attentionCursorMsgIndex = *changes.attentionCursorMsgIndex;
    // `lastMessage` may itself be empty, so a plain optional could not tell "keep it" from "clear
    // it"; the patch is applied to the old value instead.
    c.lastMessage = changes.lastMessage.applyTo(lastMessage);
    return c;
}

// The last message does not go along, and a pending chat keeps its "pending:" id. With the default
// `now`, two conversions of the same chat can differ in `createdAt`.
Conversation DirectChat::toConversation(const QDateTime &now) const {
    Conversation c;
    c.id = id;
    c.spaceId = spaceId;
    c.name = companion.displayName();
    c.type = ConversationType::chat;
    c.isPublic = false;
    c.isDirect = true;
    c.createdAt = now;
    c.unreadCount = unreadCount;
    c.replyCount = replyCount;
    c.reactionCount = reactionCount;
    c.attentionCursorMsgIndex = attentionCursorMsgIndex;
    return c;
}

} // namespace vintorra
