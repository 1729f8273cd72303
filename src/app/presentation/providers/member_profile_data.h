#pragma once

#include "domain/entities/avatar_urls.h"
#include "domain/entities/user.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace vintorra {

struct SpaceMember;

// What the member profile panel shows of one person, filled from whatever the opener already has.
struct MemberProfileData {
    QString userId;
    QString displayName;
    QString username;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> avatarUrl;
    std::optional<AvatarUrls> avatarUrls;
    std::optional<QString> role;  // "owner", "admin", "member" or another key
    std::optional<QDateTime> joinedAt;
    std::optional<QString> timezone;
    bool isDeleted = false;
    bool isBot = false;

    static MemberProfileData fromSpaceMember(const SpaceMember &member);
    // A deleted user gives `deleted(user.userId)`.
    static MemberProfileData fromUser(const User &user);
    static MemberProfileData deleted(const QString &userId);
    static MemberProfileData fromMessage(const QString &displayName, const QString &userId, const QString &username,
                                         const std::optional<QString> &avatarUrl, bool isBot);

    bool hasFullName() const;
    // First and last name joined by a blank, leaving out missing or empty parts.
    QString fullName() const;
    bool isGuest() const { return userId.startsWith(QLatin1String("g_")); }

    // The present time in an IANA zone as "HH:mm"; a zone the database does not know shows its own
    // text (an empty zone an empty text).
    static QString formatLocalTime(const QString &timezone, const QDateTime &now);
    // The join date as the default (English) formatter writes the skeleton "yMMMd": "Mar 7, 2025".
    static QString formatJoinDate(const QDateTime &joinedAt);
};

} // namespace vintorra
