/*
 * Reads one entry of a delete reply, keeping ids and flags that were not sent apart from empty or
 * false ones.
 */
#include "domain/entities/deleted_conversation.h"

#include "core/utils/date_time_parser.h"
#include "core/utils/json_reader.h"

namespace vintorra {

DeletedConversation DeletedConversation::fromJson(const QJsonObject &json) {
    using namespace vintorra::json;
    DeletedConversation d;
    d.conversationId = optString(json, QLatin1StringView("conversation_id"));
    d.spaceId = optString(json, QLatin1StringView("space_id"));
    d.type = stringOr(json, QLatin1StringView("type"));
    d.parentId = optString(json, QLatin1StringView("parent_id"));
    d.isPublic = optBool(json, QLatin1StringView("is_public"));
    d.isDirect = optBool(json, QLatin1StringView("is_direct"));
    // optString checks the kind first, so a number fails here and is not taken as a date; without
    // a text, `deletedAt` stays unset.
    if (const auto text = optString(json, QLatin1StringView("deleted_at"))) d.deletedAt = DateTimeParser::parseIso(*text);
    return d;
}

} // namespace vintorra
