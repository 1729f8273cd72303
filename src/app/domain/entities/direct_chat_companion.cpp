#include "domain/entities/direct_chat_companion.h"

#include "core/utils/json_reader.h"
#include "domain/entities/person_name.h"

#include <QStringList>

namespace vintorra {

DirectChatCompanion DirectChatCompanion::fromJson(const QJsonObject &json) {
    using namespace vintorra::json;
    DirectChatCompanion c;
    c.id = optString(json, QLatin1StringView("id")).value_or(stringOr(json, QLatin1StringView("user_id")));
    c.nickname = stringOr(json, QLatin1StringView("nickname"), QStringLiteral("Unknown"));
    c.firstName = optString(json, QLatin1StringView("first_name"));
    c.lastName = optString(json, QLatin1StringView("last_name"));
    c.fullName = optString(json, QLatin1StringView("full_name"));
    c.avatarUrl = optString(json, QLatin1StringView("avatar_url"));
    c.rawDisplayName = stringOr(json, QLatin1StringView("display_name"));
    return c;
}

QString DirectChatCompanion::displayName() const {
    if (!rawDisplayName.isEmpty()) return rawDisplayName;
    if (fullName && !fullName->isEmpty()) return *fullName;
    const QString name = joinPersonName(firstName, lastName);
    return name.isEmpty() ? nickname : name;
}

} // namespace vintorra
