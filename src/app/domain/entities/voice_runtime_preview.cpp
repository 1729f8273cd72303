/*
 * Reads and writes one previewed room member and picks the name to show. VoiceRuntime calls both
 * conversions for the entries of its preview list.
 */
#include "domain/entities/voice_runtime_preview.h"

#include "core/utils/json_reader.h"
#include "domain/entities/person_name.h"

#include <QStringList>

namespace vintorra {

VoiceRuntimePreview VoiceRuntimePreview::fromJson(const QJsonObject &json) {
    using namespace vintorra::json;
    // Filled by position, so the order must follow the struct; the three optional names and URL
    // share a type, and a swap would go unnoticed by the compiler.
    return VoiceRuntimePreview{stringOr(json, QLatin1StringView("user_id")), stringOr(json, QLatin1StringView("username")),
                               optString(json, QLatin1StringView("first_name")),
                               optString(json, QLatin1StringView("last_name")),
                               optString(json, QLatin1StringView("avatar_url"))};
}

QJsonObject VoiceRuntimePreview::toJson() const {
    QJsonObject out{{QStringLiteral("user_id"), userId}, {QStringLiteral("username"), username}};
    if (firstName) out.insert(QStringLiteral("first_name"), *firstName);
    if (lastName) out.insert(QStringLiteral("last_name"), *lastName);
    if (avatarUrl) out.insert(QStringLiteral("avatar_url"), *avatarUrl);
    return out;
}

QString VoiceRuntimePreview::displayName() const {
    // With no usable first or last name the username is shown, which may itself be empty, as it
    // has no placeholder here.
    const QString name = joinPersonName(firstName, lastName);
    return name.isEmpty() ? username : name;
}

} // namespace vintorra
