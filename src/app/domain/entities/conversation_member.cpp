/*
 * Turns a member record of the service into a value object and back, and gives it a name to show
 * and a hash. Reading goes through the json helpers, and a value of the wrong kind throws out of
 * fromJson, so no half-read member is returned. Writing uses the same keys; an optional field that
 * is unset leaves its key out, and reading the result back finds it unset again.
 */
#include "domain/entities/conversation_member.h"

#include "core/utils/json_reader.h"
#include "domain/entities/person_name.h"

#include <QHashFunctions>

namespace vintorra {

ConversationMember ConversationMember::fromJson(const QJsonObject &json) {
    using namespace vintorra::json;
    ConversationMember m;
    m.userId = stringOr(json, QLatin1StringView("user_id"));
    m.username = stringOr(json, QLatin1StringView("username"));
    m.firstName = optString(json, QLatin1StringView("first_name"));
    m.lastName = optString(json, QLatin1StringView("last_name"));
    m.role = stringOr(json, QLatin1StringView("role"), QStringLiteral("member"));
    m.avatarUrl = stringOr(json, QLatin1StringView("avatar_url"));
    m.timezone = stringOr(json, QLatin1StringView("timezone"));
    m.spaceId = optString(json, QLatin1StringView("space_id"));
    m.memberType = stringOr(json, QLatin1StringView("member_type"));
    // The default of stringOr covers an absent or null key only; testing the text afterwards
    // catches an empty "member_type" too, so both end as "user".
    if (m.memberType.isEmpty()) m.memberType = QStringLiteral("user");
    return m;
}

QJsonObject ConversationMember::toJson() const {
    QJsonObject out{{"user_id", userId}, {"username", username}};
    if (firstName) out.insert("first_name", *firstName);
    if (lastName) out.insert("last_name", *lastName);
    out.insert("role", role);
    out.insert("avatar_url", avatarUrl);
    out.insert("timezone", timezone);
    if (spaceId) out.insert("space_id", *spaceId);
    out.insert("member_type", memberType);
    return out;
}

QString ConversationMember::displayName() const {
    const QString name = joinPersonName(firstName, lastName);
    return name.isEmpty() ? username : name;
}

QString ConversationMember::toString() const {
    return QStringLiteral("ConversationMember(userId: %1, username: %2, role: %3)").arg(userId, username, role);
}

// Takes in exactly the fields operator== compares. Equal members must hash alike, so a field added
// here has to be added there as well.
size_t qHash(const ConversationMember &member, size_t seed) {
    return qHashMulti(seed, member.userId, member.username, member.role);
}

} // namespace vintorra
