#include "domain/entities/space_permissions_catalog.h"

#include "core/utils/json_reader.h"
#include "domain/entities/json_text.h"

namespace vintorra {

SpacePermissionsCatalog SpacePermissionsCatalog::fromJson(const QJsonObject &json) {
    SpacePermissionsCatalog catalog;
    catalog.role = json::stringOr(json, QLatin1StringView("role"));
    catalog.effectivePermissions = json::textList(json, QLatin1StringView("effective_permissions"));
    catalog.canManageTags = json::boolOr(json, QLatin1StringView("can_manage_tags"));
    if (const QJsonValue limits = json.value(QLatin1StringView("tag_limits")); limits.isObject())
        catalog.tagLimits = SpaceTagLimits::fromJson(limits.toObject());
    for (const QJsonObject &item : json::objectElements(json, QLatin1StringView("permissions")))
        catalog.items.append(SpacePermissionItem::fromJson(item));
    return catalog;
}

} // namespace vintorra
