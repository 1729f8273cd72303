#include "domain/entities/space_permission_item.h"

#include "core/utils/json_reader.h"

namespace vintorra {

SpacePermissionItem SpacePermissionItem::fromJson(const QJsonObject &json) {
    SpacePermissionItem item;
    item.code = json::stringOr(json, QLatin1StringView("code"));
    item.label = json::stringOr(json, QLatin1StringView("label"));
    item.group = json::stringOr(json, QLatin1StringView("group"));
    item.description = json::stringOr(json, QLatin1StringView("description"));
    item.assignableToTag = json::boolOr(json, QLatin1StringView("assignable_to_tag"), true);
    item.granted = json::boolOr(json, QLatin1StringView("granted"));
    return item;
}

} // namespace vintorra
