#pragma once

#include <QJsonObject>
#include <QString>

namespace vintorra {

// One entry of a space's permission catalog.
struct SpacePermissionItem {
    QString code;
    QString label;
    QString group;
    QString description;
    bool assignableToTag = true;
    bool granted = false;  // the signed-in user holds this code

    static SpacePermissionItem fromJson(const QJsonObject &json);

    bool operator==(const SpacePermissionItem &other) const = default;
};

} // namespace vintorra
