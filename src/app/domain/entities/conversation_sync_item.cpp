#include "domain/entities/conversation_sync_item.h"

#include "core/utils/json_reader.h"

namespace vintorra {

ConversationSyncItem ConversationSyncItem::fromJson(const QJsonObject &json) {
    return ConversationSyncItem{json::stringOr(json, QLatin1StringView("conversation_id"))};
}

} // namespace vintorra
