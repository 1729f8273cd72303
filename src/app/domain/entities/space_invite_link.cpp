#include "domain/entities/space_invite_link.h"

#include "core/utils/date_time_parser.h"
#include "core/utils/json_reader.h"
#include "domain/entities/invite_json.h"

#include <QJsonArray>

namespace vintorra {

SpaceInviteLink SpaceInviteLink::fromJson(const QJsonObject &json) {
    using namespace vintorra::json;
    SpaceInviteLink link;
    link.id = optString(json, QLatin1StringView("id")).value_or(stringOr(json, QLatin1StringView("link_id")));
    link.spaceId = stringOr(json, QLatin1StringView("space_id"));
    link.createdBy = stringOr(json, QLatin1StringView("created_by"));
    link.createdAt = DateTimeParser::parseNullable(json.value(QLatin1StringView("created_at")));
    link.expiresAt = DateTimeParser::parseNullable(json.value(QLatin1StringView("expires_at")));
    link.revoked = boolOr(json, QLatin1StringView("revoked"));
    link.disabled = boolOr(json, QLatin1StringView("disabled"));
    link.label = optString(json, QLatin1StringView("label"));
    link.tagIds = invitejson::idList(json, QLatin1StringView("tag_ids"));
    link.requireApproval = boolOr(json, QLatin1StringView("require_approval"));
    link.maxUses = optIntTruncated(json, QLatin1StringView("max_uses"));
    link.usesCount = intTruncatedOr(json, QLatin1StringView("uses_count"));
    link.lastUsedAt = DateTimeParser::parseNullable(json.value(QLatin1StringView("last_used_at")));
    link.status = stringOr(json, QLatin1StringView("status"), QStringLiteral("active"));
    link.url = stringOr(json, QLatin1StringView("url"));
    link.shortUrl = stringOr(json, QLatin1StringView("short_url"));
    link.isDefault = boolOr(json, QLatin1StringView("is_default"));
    return link;
}

QJsonObject SpaceInviteLink::toJson() const {
    using invitejson::timeValue;
    return {
        {"id", id},
        {"space_id", spaceId},
        {"created_by", createdBy},
        {"created_at", timeValue(createdAt)},
        {"expires_at", timeValue(expiresAt)},
        {"revoked", revoked},
        {"disabled", disabled},
        {"label", label ? QJsonValue(*label) : QJsonValue(QJsonValue::Null)},
        {"tag_ids", QJsonArray::fromStringList(tagIds)},
        {"require_approval", requireApproval},
        {"max_uses", maxUses ? QJsonValue(*maxUses) : QJsonValue(QJsonValue::Null)},
        {"uses_count", usesCount},
        {"last_used_at", timeValue(lastUsedAt)},
        {"status", status},
        {"url", url},
        {"short_url", shortUrl},
        {"is_default", isDefault},
    };
}

} // namespace vintorra
