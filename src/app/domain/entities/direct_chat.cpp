#include "domain/entities/direct_chat.h"

#include "core/utils/json_reader.h"

#include <algorithm>

namespace vintorra {

DirectChat DirectChat::fromJson(const QJsonObject &json) {
    using namespace vintorra::json;
    DirectChat chat;
    chat.id = stringOr(json, QLatin1StringView("id"));
    chat.spaceId = stringOr(json, QLatin1StringView("space_id"));
    chat.companion = DirectChatCompanion::fromJson(objectOr(json, QLatin1StringView("companion")));
    chat.unreadCount = std::clamp<qint64>(intOr(json, QLatin1StringView("unread_count")), 0, 9999);
    return chat;
}

} // namespace vintorra
