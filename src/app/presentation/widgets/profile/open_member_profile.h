#pragma once

#include "presentation/widgets/profile/member_profile_opener.h"

#include <QObject>
#include <QString>

namespace vintorra {

// Opens a person's profile as the views that list people do (guest sheet, right-hand panel or
// bottom sheet), through the registry's profile holder; nothing when the profile feature is absent.
void openMemberProfile(QObject *context, double windowWidth, const QString &userId, const QString &username,
                       const QString &displayName, const QString &avatarUrl);
// The same for a message's author, and for a person named by a mention (its text carries the "@").
void openAuthorProfile(QObject *context, double windowWidth, const MemberProfileOpener::Author &author);
void openMentionedProfile(QObject *context, double windowWidth, const QString &userId, const QString &mentionText);

} // namespace vintorra
