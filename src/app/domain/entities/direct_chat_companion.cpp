/*
 * Reads and writes the other participant of a direct chat and picks the name to show. The name
 * parts are stored as they came and displayName chooses among them on each call; toJson writes the
 * parts and not the choice, so a companion read back shows the same name.
 */
#include "domain/entities/direct_chat_companion.h"

#include "core/utils/json_reader.h"
#include "domain/entities/person_name.h"

namespace vintorra {

DirectChatCompanion DirectChatCompanion::fromJson(const QJsonObject &json) {
    using namespace vintorra::json;
    DirectChatCompanion c;
    // A present but empty "id" still wins over "user_id". The argument of value_or is evaluated in
    // either case, so a "user_id" of the wrong kind fails even when "id" is there.
    c.id = optString(json, QLatin1StringView("id")).value_or(stringOr(json, QLatin1StringView("user_id")));
    c.nickname = stringOr(json, QLatin1StringView("nickname"), QStringLiteral("Unknown"));
    c.firstName = optString(json, QLatin1StringView("first_name"));
    c.lastName = optString(json, QLatin1StringView("last_name"));
    c.fullName = optString(json, QLatin1StringView("full_name"));
    c.avatarUrl = optString(json, QLatin1StringView("avatar_url"));
    c.isDeleted = boolOr(json, QLatin1StringView("is_deleted"));
    c.memberType = stringOr(json, QLatin1StringView("member_type"));
    if (c.memberType.isEmpty()) c.memberType = QStringLiteral("user");
    c.rawDisplayName = stringOr(json, QLatin1StringView("display_name"));
    return c;
}

QJsonObject DirectChatCompanion::toJson() const {
    QJsonObject out{{"id", id}, {"nickname", nickname}};
    if (firstName) out.insert("first_name", *firstName);
    if (lastName) out.insert("last_name", *lastName);
    if (fullName) out.insert("full_name", *fullName);
    // The avatar key is written even when unset, as null, while unset names leave their keys out.
    out.insert("avatar_url", avatarUrl ? QJsonValue(*avatarUrl) : QJsonValue());
    if (isDeleted) out.insert("is_deleted", true);
    out.insert("member_type", memberType);
    if (!rawDisplayName.isEmpty()) out.insert("display_name", rawDisplayName);
    return out;
}

QString DirectChatCompanion::displayName() const {
    if (!rawDisplayName.isEmpty()) return rawDisplayName;
    // An empty full name is passed over like a missing one: with fullName "" and firstName "Ann"
    // alone, the result is "Ann".
    if (fullName && !fullName->isEmpty()) return *fullName;
    const QString name = joinPersonName(firstName, lastName);
    return name.isEmpty() ? nickname : name;
}

DirectChatCompanion DirectChatCompanion::markedDeleted() const {
    DirectChatCompanion c = *this;
    c.isDeleted = true;
    return c;
}

} // namespace vintorra
