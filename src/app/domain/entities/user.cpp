/*
 * Maps a person's record to and from JSON, picks the name to show and makes changed copies.
 * Writing is narrower than reading: avatarUrls is read but not written, so a record that goes
 * through toJson and fromJson comes back without it.
 */
#include "domain/entities/user.h"

#include "core/utils/json_reader.h"
#include "domain/entities/person_name.h"

namespace vintorra {

using namespace json;

User User::fromJson(const QJsonObject &json) {
    User user;
    user.userId = stringOr(json, QLatin1StringView("user_id"));
    // Same fallback as the field's default, so displayName() has something to show when the record
    // names nobody.
    user.username = stringOr(json, QLatin1StringView("username"), QStringLiteral("Unknown"));
    user.email = stringOr(json, QLatin1StringView("email"));
    user.emailVerified = boolOr(json, QLatin1StringView("email_verified"));
    user.firstName = optString(json, QLatin1StringView("first_name"));
    user.lastName = optString(json, QLatin1StringView("last_name"));
    user.timezone = optString(json, QLatin1StringView("timezone"));
    user.avatarUrl = optString(json, QLatin1StringView("avatar_url"));
    if (auto urls = optObject(json, QLatin1StringView("avatar_urls"))) user.avatarUrls = AvatarUrls::fromJson(*urls);
    user.isDeleted = boolOr(json, QLatin1StringView("is_deleted"));
    return user;
}

QJsonObject User::toJson() const {
    QJsonObject out{{QStringLiteral("user_id"), userId},
                    {QStringLiteral("username"), username},
                    {QStringLiteral("email"), email},
                    {QStringLiteral("email_verified"), emailVerified}};
    // Absent optionals leave their key out instead of writing null; fromJson reads both as none.
    if (firstName) out.insert(QStringLiteral("first_name"), *firstName);
    if (lastName) out.insert(QStringLiteral("last_name"), *lastName);
    if (timezone) out.insert(QStringLiteral("timezone"), *timezone);
    if (avatarUrl) out.insert(QStringLiteral("avatar_url"), *avatarUrl);
    if (isDeleted) out.insert(QStringLiteral("is_deleted"), true);
    return out;
}

QString User::displayName() const {
    // The joined name is empty when neither part has text, and then the username stands in.
    const QString name = joinPersonName(firstName, lastName);
    return name.isEmpty() ? username : name;
}

// The id, username and deleted flag cannot be changed here. Since equality looks at the id alone,
// the copy compares equal to the original even when its fields differ, so == cannot be used to
// detect a change.
User User::copyWith(const Changes &changes) const {
    User copy = *this;
    if (changes.email) copy.email = *changes.email;
    if (changes.emailVerified) copy.emailVerified = *changes.emailVerified;
    // A Patch has three states, which a plain optional could not tell apart here: keep, clear and
    // replace. applyTo therefore needs the current value.
    copy.firstName = changes.firstName.applyTo(firstName);
    copy.lastName = changes.lastName.applyTo(lastName);
    copy.timezone = changes.timezone.applyTo(timezone);
    copy.avatarUrl = changes.avatarUrl.applyTo(avatarUrl);
    copy.avatarUrls = changes.avatarUrls.applyTo(avatarUrls);
    return copy;
}

// Both values go into one arg() call, so a "%2" inside the id is not taken for a placeholder.
QString User::toString() const { return QStringLiteral("User(userId: %1, username: %2)").arg(userId, username); }

} // namespace vintorra
