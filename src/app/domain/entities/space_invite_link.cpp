#include "domain/entities/space_invite_link.h"

#include "core/utils/json_reader.h"

namespace vintorra {

SpaceInviteLink SpaceInviteLink::fromJson(const QJsonObject &json) {
    using namespace vintorra::json;
    SpaceInviteLink link;
    link.id = optString(json, QLatin1StringView("id")).value_or(stringOr(json, QLatin1StringView("link_id")));
    link.spaceId = stringOr(json, QLatin1StringView("space_id"));
    link.createdBy = stringOr(json, QLatin1StringView("created_by"));
    link.label = optString(json, QLatin1StringView("label"));
    link.revoked = boolOr(json, QLatin1StringView("revoked"));
    link.disabled = boolOr(json, QLatin1StringView("disabled"));
    link.requireApproval = boolOr(json, QLatin1StringView("require_approval"));
    link.maxUses = optIntTruncated(json, QLatin1StringView("max_uses"));
    link.usesCount = intTruncatedOr(json, QLatin1StringView("uses_count"));
    link.status = stringOr(json, QLatin1StringView("status"), QStringLiteral("active"));
    link.url = stringOr(json, QLatin1StringView("url"));
    link.shortUrl = stringOr(json, QLatin1StringView("short_url"));
    link.isDefault = boolOr(json, QLatin1StringView("is_default"));
    return link;
}

} // namespace vintorra
