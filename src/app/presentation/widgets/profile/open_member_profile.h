#pragma once

#include <QObject>
#include <QString>

namespace vintorra {

// Opens a person's profile as the views that list people do (guest sheet, right-hand panel or
// bottom sheet), through the registry's profile holder; nothing when the profile feature is absent.
void openMemberProfile(QObject *context, double windowWidth, const QString &userId, const QString &username,
                       const QString &displayName, const QString &avatarUrl);

} // namespace vintorra
