#include "domain/entities/space_invite_outcomes.h"

#include "core/utils/json_reader.h"

namespace vintorra {

namespace {

// A nested object counts only when it is an object; anything else is absent.
std::optional<QJsonObject> nestedObject(const QJsonObject &json, QLatin1StringView key) {
    const QJsonValue value = json.value(key);
    if (!value.isObject()) return std::nullopt;
    return value.toObject();
}

} // namespace

GenerateSpaceInviteLinkResult GenerateSpaceInviteLinkResult::fromJson(const QJsonObject &payload) {
    SpaceInviteLink link;
    if (auto object = nestedObject(payload, QLatin1StringView("link"))) link = SpaceInviteLink::fromJson(*object);
    QString url = json::stringOr(payload, QLatin1StringView("url"));
    QString shortUrl = json::stringOr(payload, QLatin1StringView("short_url"));
    json::optString(payload, QLatin1StringView("token_plaintext"));  // checked, never kept
    if (url.isEmpty()) url = link.url;
    if (shortUrl.isEmpty()) shortUrl = link.shortUrl;
    link.url = url;
    link.shortUrl = shortUrl;
    return {link, url};
}

SpaceInviteJoinResult SpaceInviteJoinResult::fromJson(const QJsonObject &payload) {
    json::optArray(payload, QLatin1StringView("assigned_tag_ids"));  // checked, never kept
    return {json::stringOr(payload, QLatin1StringView("status")), json::stringOr(payload, QLatin1StringView("space_id")),
            json::stringOr(payload, QLatin1StringView("request_id"))};
}

SpaceInvitePreviewSpace SpaceInvitePreviewSpace::fromJson(const QJsonObject &json) {
    using namespace vintorra::json;
    SpaceInvitePreviewSpace space;
    space.id = optString(json, QLatin1StringView("id")).value_or(stringOr(json, QLatin1StringView("space_id")));
    space.name = stringOr(json, QLatin1StringView("name"), space.name);
    space.description = stringOr(json, QLatin1StringView("description"));
    space.avatarUrl = stringOr(json, QLatin1StringView("avatar_url"));
    space.memberCount = intTruncatedOr(json, QLatin1StringView("member_count"));
    return space;
}

SpaceInvitePreview SpaceInvitePreview::fromJson(const QJsonObject &json) {
    SpaceInvitePreview preview;
    preview.status = json::stringOr(json, QLatin1StringView("status"), preview.status);
    preview.requireApproval = json::boolOr(json, QLatin1StringView("require_approval"));
    if (auto object = nestedObject(json, QLatin1StringView("space"))) preview.space = SpaceInvitePreviewSpace::fromJson(*object);
    return preview;
}

} // namespace vintorra
