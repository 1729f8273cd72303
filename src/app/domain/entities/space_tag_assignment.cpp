/*
 * Converts one member's tag list between its struct and JSON, with the same two keys in both
 * directions.
 */
#include "domain/entities/space_tag_assignment.h"

#include "core/utils/json_reader.h"
#include "domain/entities/json_text.h"

#include <QJsonArray>

namespace vintorra {

SpaceTagAssignment SpaceTagAssignment::fromJson(const QJsonObject &json) {
    // Positional: the values must follow the order in which the struct declares its fields.
    return {json::stringOr(json, QLatin1StringView("user_id")), json::textList(json, QLatin1StringView("tag_ids"))};
}

QJsonObject SpaceTagAssignment::toJson() const {
    return {{"user_id", userId}, {"tag_ids", QJsonArray::fromStringList(tagIds)}};
}

} // namespace vintorra
