#include "domain/entities/conversation_sync_result.h"

#include "core/utils/json_reader.h"

namespace vintorra {

using namespace json;

ConversationSyncResult ConversationSyncResult::fromJson(const QJsonObject &payload) {
    ConversationSyncResult result;
    for (const QJsonValue &item : arrayOr(payload, QLatin1StringView("conversations"))) {
        if (!item.isObject()) throw JsonTypeError(QStringLiteral("conversations"), QStringLiteral("object"), kindName(item));
        result.conversations.append(ConversationSyncItem::fromJson(item.toObject()));
    }
    result.allConversationIds = stringList(payload, QLatin1StringView("all_conversation_ids"));
    result.hasMore = boolOr(payload, QLatin1StringView("has_more"));
    result.syncTimestamp = stringOr(payload, QLatin1StringView("sync_timestamp"));
    return result;
}

} // namespace vintorra
