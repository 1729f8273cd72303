/*
 * Converts the tag limits between JSON and the struct, with the same four keys in both directions.
 */
#include "domain/entities/space_tag_limits.h"

#include "core/utils/json_reader.h"

namespace vintorra {

SpaceTagLimits SpaceTagLimits::fromJson(const QJsonObject &json) {
    // All four fields share one type and are filled by position, so swapping two of these lines
    // would still compile and silently exchange two limits.
    return {json::intTruncatedOr(json, QLatin1StringView("max_tags_per_space")),
            json::intTruncatedOr(json, QLatin1StringView("max_tag_name_length")),
            json::intTruncatedOr(json, QLatin1StringView("max_permissions_per_tag")),
            json::intTruncatedOr(json, QLatin1StringView("max_target_user_ids_per_request"))};
}

QJsonObject SpaceTagLimits::toJson() const {
    return {{"max_tags_per_space", maxTagsPerSpace},
            {"max_tag_name_length", maxTagNameLength},
            {"max_permissions_per_tag", maxPermissionsPerTag},
            {"max_target_user_ids_per_request", maxTargetUserIdsPerRequest}};
}

} // namespace vintorra
