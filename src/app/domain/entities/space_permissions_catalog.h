#pragma once

#include "domain/entities/space_permission_item.h"
#include "domain/entities/space_tag_limits.h"

#include <QList>
#include <QStringList>

namespace vintorra {

// Reply of "space.permissions.catalog".
struct SpacePermissionsCatalog {
    QString role;
    QStringList effectivePermissions;
    bool canManageTags = false;
    SpaceTagLimits tagLimits;
    QList<SpacePermissionItem> items;

    static SpacePermissionsCatalog fromJson(const QJsonObject &json);
};

} // namespace vintorra
