/*
 * Builds the value shown for one person from a space member, a user record or loose fields, and
 * turns that value's names and times into text. The factories start from an empty value and fill
 * what their source knows, so an unset optional means "not known here". Names and time zone from a
 * member or user record pass through one filter that stores empty text as unset. The formatting
 * functions keep no state; the caller passes in the time.
 */
#include "presentation/providers/member_profile_data.h"

#include "domain/entities/space_member.h"

#include <QLocale>
#include <QStringList>
#include <QTimeZone>

namespace vintorra {

namespace {

std::optional<QString> noneIfEmpty(const std::optional<QString> &text) {
    return text && !text->isEmpty() ? text : std::nullopt;
}

} // namespace

MemberProfileData MemberProfileData::fromSpaceMember(const SpaceMember &member) {
    MemberProfileData data;
    data.userId = member.userId;
    data.displayName = member.displayName();
    data.username = member.username;
    data.firstName = noneIfEmpty(member.firstName);
    data.lastName = noneIfEmpty(member.lastName);
    data.avatarUrl = noneIfEmpty(member.avatarUrl);
    data.timezone = noneIfEmpty(member.timezone);
    data.role = member.role;
    // An invalid date stays unset, so readers that test the optional never format a date that does
    // not exist.
    if (member.joinedAt.isValid()) data.joinedAt = member.joinedAt;
    data.isBot = member.isBot();
    return data;
}

MemberProfileData MemberProfileData::fromUser(const User &user) {
    // A deleted account keeps its id and the deleted flag alone; names and pictures still in the
    // record are not carried over.
    if (user.isDeleted) return deleted(user.userId);
    MemberProfileData data;
    data.userId = user.userId;
    data.displayName = user.displayName();
    data.username = user.username;
    data.avatarUrl = user.avatarUrl;
    data.avatarUrls = user.avatarUrls;
    data.firstName = noneIfEmpty(user.firstName);
    data.lastName = noneIfEmpty(user.lastName);
    data.timezone = noneIfEmpty(user.timezone);
    return data;
}

MemberProfileData MemberProfileData::deleted(const QString &userId) {
    MemberProfileData data;
    data.userId = userId;
    data.isDeleted = true;
    return data;
}

MemberProfileData MemberProfileData::fromMessage(const QString &displayName, const QString &userId,
                                                 const QString &username, const std::optional<QString> &avatarUrl,
                                                 bool isBot) {
    MemberProfileData data;
    data.userId = userId;
    data.displayName = displayName;
    data.username = username;
    data.avatarUrl = avatarUrl;
    data.isBot = isBot;
    return data;
}

bool MemberProfileData::hasFullName() const {
    return (firstName && !firstName->isEmpty()) || (lastName && !lastName->isEmpty());
}

QString MemberProfileData::fullName() const {
    // Collecting the parts first keeps a stray blank out: "Ada" without a last name gives "Ada",
    // with "Lovelace" it gives "Ada Lovelace".
    QStringList parts;
    if (firstName && !firstName->isEmpty()) parts.append(*firstName);
    if (lastName && !lastName->isEmpty()) parts.append(*lastName);
    return parts.join(QLatin1Char(' '));
}

QString MemberProfileData::formatLocalTime(const QString &timezone, const QDateTime &now) {
    const QTimeZone zone(timezone.toUtf8());
    if (timezone.isEmpty() || !zone.isValid()) return timezone;
    // At 12:30 UTC the zone "Asia/Tokyo" gives "21:30".
    return now.toTimeZone(zone).toString(QStringLiteral("HH:mm"));
}

QString MemberProfileData::formatJoinDate(const QDateTime &joinedAt) {
    // The day is taken after conversion to local time: 23:30 UTC on March 7 reads "Mar 8, 2025" on
    // a machine at UTC+2. The C locale keeps month names English whatever the system language.
    return QLocale::c().toString(joinedAt.toLocalTime().date(), QStringLiteral("MMM d, yyyy"));
}

} // namespace vintorra
