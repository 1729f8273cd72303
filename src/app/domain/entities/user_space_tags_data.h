#pragma once

#include <QJsonObject>
#include <QStringList>

namespace vintorra {

// The signed-in user's effective permissions in one space ("user.space_tags").
struct UserSpaceTagsData {
    QStringList effectivePermissions;
    bool canManageTags = false;

    // The reply's "tags" and "user_id" are not kept but must read (a non-text "user_id" or an
    // unreadable tag object fails).
    static UserSpaceTagsData fromJson(const QJsonObject &json);
};

} // namespace vintorra
