#include "domain/entities/space_member.h"

#include "core/utils/date_time_parser.h"
#include "core/utils/json_reader.h"

namespace vintorra {

using json::stringOr;

SpaceMember SpaceMember::fromJson(const QJsonObject &json) {
    SpaceMember member;
    member.userId = stringOr(json, QLatin1StringView("user_id"));
    member.username = stringOr(json, QLatin1StringView("username"), QStringLiteral("Unknown"));
    member.role = stringOr(json, QLatin1StringView("role"), QStringLiteral("member"));
    member.joinedAt = DateTimeParser::parse(json.value(QLatin1StringView("joined_at")));
    member.firstName = stringOr(json, QLatin1StringView("first_name"));
    member.lastName = stringOr(json, QLatin1StringView("last_name"));
    member.rawDisplayName = stringOr(json, QLatin1StringView("display_name"));
    member.timezone = stringOr(json, QLatin1StringView("timezone"));
    member.avatarUrl = stringOr(json, QLatin1StringView("avatar_url"));
    member.memberType = stringOr(json, QLatin1StringView("member_type"));
    if (member.memberType.isEmpty()) member.memberType = QStringLiteral("user");
    return member;
}

QJsonObject SpaceMember::toJson() const {
    return {{"user_id", userId},
            {"username", username},
            {"role", role},
            {"joined_at", joinedAt.toString(Qt::ISODateWithMs)},
            {"first_name", firstName},
            {"last_name", lastName},
            {"display_name", rawDisplayName},
            {"timezone", timezone},
            {"avatar_url", avatarUrl},
            {"member_type", memberType}};
}

QString SpaceMember::displayName() const {
    if (!rawDisplayName.isEmpty()) return rawDisplayName;
    const QString full = (firstName + QLatin1Char(' ') + lastName).trimmed();
    return full.isEmpty() ? username : full;
}

QString SpaceMember::toString() const {
    return QStringLiteral("SpaceMember(userId: %1, username: %2, role: %3)").arg(userId, username, role);
}

} // namespace vintorra
