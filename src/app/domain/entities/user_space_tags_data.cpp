/*
 * Takes the permissions and the manage flag from the reply and parses the remaining parts just to
 * check them.
 */
#include "domain/entities/user_space_tags_data.h"

#include "core/utils/json_reader.h"
#include "domain/entities/json_text.h"
#include "domain/entities/space_tag.h"

namespace vintorra {

UserSpaceTagsData UserSpaceTagsData::fromJson(const QJsonObject &json) {
    UserSpaceTagsData data;
    data.effectivePermissions = json::textList(json, QLatin1StringView("effective_permissions"));
    data.canManageTags = json::boolOr(json, QLatin1StringView("can_manage_tags"));
    (void)json::optString(json, QLatin1StringView("user_id"));
    // Run for its failure alone: without this loop a reply with an unreadable tag would be
    // accepted.
    for (const QJsonObject &tag : json::objectElements(json, QLatin1StringView("tags"))) (void)SpaceTag::fromJson(tag);
    return data;
}

} // namespace vintorra
