/*
 * Reads one changed conversation of a sync reply. The item reader hands the metadata, each member
 * and each message to their own readers, and an error thrown by one of them ends the reading of
 * the whole item.
 */
#include "domain/entities/conversation_sync_item.h"

#include "core/utils/json_reader.h"

#include <algorithm>

namespace vintorra {

using namespace json;

ConversationSyncMetadata ConversationSyncMetadata::fromJson(const QJsonObject &json) {
    return {optString(json, QLatin1StringView("name")), optString(json, QLatin1StringView("avatar_url")),
            optString(json, QLatin1StringView("description"))};
}

SyncedMessage SyncedMessage::fromJson(const QJsonObject &json) {
    SyncedMessage m;
    m.id = stringOr(json, QLatin1StringView("message_id"));
    // An index out of range is moved to the nearer bound and not refused: -5 becomes 0.
    m.msgIndex = std::clamp<qint64>(intOr(json, QLatin1StringView("msg_index")), 0, 999999999);
    m.isDeleted = boolOr(json, QLatin1StringView("is_deleted"));
    m.json = json;
    return m;
}

ConversationSyncItem ConversationSyncItem::fromJson(const QJsonObject &json) {
    ConversationSyncItem item;
    item.conversationId = stringOr(json, QLatin1StringView("conversation_id"));
    if (const auto metadata = optObject(json, QLatin1StringView("metadata")))
        item.metadata = ConversationSyncMetadata::fromJson(*metadata);
    // An absent list leaves `members` unset, while an empty one sets an empty list, so "not sent"
    // and "no members" stay distinct. For `messages` below, both give an empty list.
    if (const auto members = optArray(json, QLatin1StringView("members"))) {
        QList<ConversationMember> list;
        for (const QJsonValue &entry : *members)
            if (entry.isObject()) list.append(ConversationMember::fromJson(entry.toObject()));
        item.members = std::move(list);
    }
    for (const QJsonValue &entry : arrayOr(json, QLatin1StringView("messages")))
        if (entry.isObject()) item.messages.append(SyncedMessage::fromJson(entry.toObject()));
    return item;
}

} // namespace vintorra
