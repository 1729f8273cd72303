#include "domain/entities/space_join_request.h"

#include "core/utils/date_time_parser.h"
#include "core/utils/json_reader.h"
#include "domain/entities/invite_json.h"
#include "domain/entities/json_text.h"

#include <QJsonArray>

namespace vintorra {

SpaceJoinRequest SpaceJoinRequest::fromJson(const QJsonObject &json) {
    using namespace vintorra::json;
    SpaceJoinRequest request;
    request.id = optString(json, QLatin1StringView("id")).value_or(stringOr(json, QLatin1StringView("request_id")));
    request.spaceId = stringOr(json, QLatin1StringView("space_id"));
    request.linkId = stringOr(json, QLatin1StringView("link_id"));
    request.userId = stringOr(json, QLatin1StringView("user_id"));
    request.displayName = optString(json, QLatin1StringView("display_name"))
                              .value_or(stringOr(json, QLatin1StringView("displayName")));
    request.status = stringOr(json, QLatin1StringView("status"), QStringLiteral("pending"));
    request.createdAt = DateTimeParser::parseNullable(json.value(QLatin1StringView("created_at")));
    request.reviewedBy = stringOr(json, QLatin1StringView("reviewed_by"));
    request.reviewedAt = DateTimeParser::parseNullable(json.value(QLatin1StringView("reviewed_at")));
    request.rejectReason = optString(json, QLatin1StringView("reject_reason"));
    request.defaultTagIds = invitejson::idList(json, QLatin1StringView("default_tag_ids"));
    request.appliedTagIds = invitejson::idList(json, QLatin1StringView("applied_tag_ids"));
    request.expiresAt = DateTimeParser::parseNullable(json.value(QLatin1StringView("expires_at")));
    return request;
}

QJsonObject SpaceJoinRequest::toJson() const {
    using invitejson::timeValue;
    return {
        {"id", id},
        {"space_id", spaceId},
        {"link_id", linkId},
        {"user_id", userId},
        {"display_name", displayName},
        {"status", status},
        {"created_at", timeValue(createdAt)},
        {"reviewed_by", reviewedBy},
        {"reviewed_at", timeValue(reviewedAt)},
        {"reject_reason", rejectReason ? QJsonValue(*rejectReason) : QJsonValue(QJsonValue::Null)},
        {"default_tag_ids", QJsonArray::fromStringList(defaultTagIds)},
        {"applied_tag_ids", QJsonArray::fromStringList(appliedTagIds)},
        {"expires_at", timeValue(expiresAt)},
    };
}

QString SpaceJoinRequest::displayLabel() const {
    const QString name = displayName.trimmed();
    return name.isEmpty() ? QStringLiteral("Пользователь") : name;
}

SpaceJoinRequestsPage SpaceJoinRequestsPage::fromJson(const QJsonObject &payload) {
    SpaceJoinRequestsPage page;
    for (const QJsonObject &item : json::objectElements(payload, QLatin1StringView("requests")))
        page.requests.append(SpaceJoinRequest::fromJson(item));
    page.nextCursor = json::stringOr(payload, QLatin1StringView("next_cursor"));
    return page;
}

BulkApproveJoinRequestsResult BulkApproveJoinRequestsResult::fromJson(const QJsonObject &payload) {
    BulkApproveJoinRequestsResult result;
    result.approvedIds = invitejson::idList(payload, QLatin1StringView("approved_ids"));
    for (const QJsonObject &skipped : json::objectElements(payload, QLatin1StringView("skipped"))) {
        json::optString(skipped, QLatin1StringView("request_id"));
        json::optString(skipped, QLatin1StringView("reason"));
    }
    return result;
}

} // namespace vintorra
