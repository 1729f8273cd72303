/*
 * Converts a slash command to and from JSON and gives it a short text form, which leaves out
 * description and hint.
 */
#include "domain/entities/slash_command.h"

#include "core/utils/json_reader.h"

namespace vintorra {

SlashCommand SlashCommand::fromJson(const QJsonObject &json) {
    SlashCommand c;
    c.trigger = json::stringOr(json, QLatin1StringView("trigger"));
    c.description = json::stringOr(json, QLatin1StringView("description"));
    c.usageHint = json::optString(json, QLatin1StringView("usage_hint"));
    c.isBuiltin = json::boolOr(json, QLatin1StringView("is_builtin"));
    return c;
}

QJsonObject SlashCommand::toJson() const {
    QJsonObject out{{"trigger", trigger}, {"description", description}};
    // Without a hint the key is left out, not written as null. A blank hint is still written; only
    // `hasHint` treats it as none.
    if (usageHint) out.insert(QStringLiteral("usage_hint"), *usageHint);
    out.insert(QStringLiteral("is_builtin"), isBuiltin);
    return out;
}

QString SlashCommand::toString() const {
    return QStringLiteral("SlashCommand(trigger: %1, builtin: %2)").arg(trigger, isBuiltin ? "true" : "false");
}

} // namespace vintorra
