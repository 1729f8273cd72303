#include "domain/entities/space_tag.h"

#include "core/utils/json_reader.h"
#include "domain/entities/json_text.h"

#include <QJsonArray>

namespace vintorra {

using json::boolOr;
using json::stringOr;

SpaceTag SpaceTag::fromJson(const QJsonObject &json) {
    SpaceTag tag;
    tag.id = stringOr(json, QLatin1StringView("id"));
    tag.name = stringOr(json, QLatin1StringView("name"));
    tag.permissions = json::textList(json, QLatin1StringView("permissions"));
    tag.isMentionable = boolOr(json, QLatin1StringView("is_mentionable"), true);
    tag.color = stringOr(json, QLatin1StringView("color"));
    tag.icon = stringOr(json, QLatin1StringView("icon"));
    tag.systemKey = stringOr(json, QLatin1StringView("system_key"));
    tag.isSystem = boolOr(json, QLatin1StringView("is_system"));
    tag.isProtected = boolOr(json, QLatin1StringView("is_protected"));
    return tag;
}

QJsonObject SpaceTag::toJson() const {
    QJsonObject out{{"id", id},
                    {"name", name},
                    {"permissions", QJsonArray::fromStringList(permissions)},
                    {"is_mentionable", isMentionable}};
    if (!color.isEmpty()) out.insert("color", color);
    if (!icon.isEmpty()) out.insert("icon", icon);
    if (!systemKey.isEmpty()) out.insert("system_key", systemKey);
    out.insert("is_system", isSystem);
    out.insert("is_protected", isProtected);
    return out;
}

} // namespace vintorra
