/*
 * Converts a space to and from JSON, makes changed copies and compares two states of a space field
 * by field. Reading fills gaps with defaults, and the nested avatar and limit objects are handed
 * to their own readers. Writing uses the same keys, so the output of `toJson` can be given back to
 * `fromJson`.
 */
#include "domain/entities/space.h"

#include "core/utils/date_time_parser.h"
#include "core/utils/json_reader.h"

namespace vintorra {

using json::boolOr;
using json::stringOr;

Space Space::fromJson(const QJsonObject &json) {
    Space space;
    space.spaceId = stringOr(json, QLatin1StringView("space_id"));
    space.name = stringOr(json, QLatin1StringView("name"), QStringLiteral("Unnamed Space"));
    space.slug = stringOr(json, QLatin1StringView("slug"));
    space.description = stringOr(json, QLatin1StringView("description"));
    space.ownerId = stringOr(json, QLatin1StringView("owner_id"));
    space.createdAt = DateTimeParser::parse(json.value(QLatin1StringView("created_at")));
    space.spaceType = stringOr(json, QLatin1StringView("space_type"), QStringLiteral("private"));
    space.avatarUrl = stringOr(json, QLatin1StringView("avatar_url"));
    // Null, absent or of another kind, the value is passed over and the field keeps its default;
    // the same goes for "limits" below.
    if (const QJsonValue urls = json.value(QLatin1StringView("avatar_urls")); urls.isObject())
        space.avatarUrls = AvatarUrls::fromJson(urls.toObject());
    if (const QJsonValue limits = json.value(QLatin1StringView("limits")); limits.isObject())
        space.limits = SpaceLimits::fromJson(limits.toObject());
    // Defaults to true, so links are refused only when the service says so.
    space.allowInviteLinks = boolOr(json, QLatin1StringView("allow_invite_links"), true);
    return space;
}

QJsonObject Space::toJson() const {
    QJsonObject out;
    out.insert("space_id", spaceId);
    out.insert("name", name);
    out.insert("slug", slug);
    out.insert("description", description);
    out.insert("owner_id", ownerId);
    // Written with milliseconds. An invalid time becomes an empty text.
    out.insert("created_at", createdAt.toString(Qt::ISODateWithMs));
    out.insert("space_type", spaceType);
    out.insert("avatar_url", avatarUrl);
    out.insert("avatar_urls", QJsonObject{{"large", avatarUrls.large}, {"medium", avatarUrls.medium}, {"small", avatarUrls.small}});
    out.insert("allow_invite_links", allowInviteLinks);
    // Left out when there are none, so that reading it back gives none again, not a set of empty
    // limits.
    if (limits) out.insert("limits", limits->toJson());
    return out;
}

// A field that is not set in `changes` keeps its value. One that is set wins even when empty, so
// an empty `avatarUrl` clears the picture's address. The space itself is not modified.
Space Space::copyWith(const Changes &changes) const {
    Space copy = *this;
    if (changes.avatarUrl) copy.avatarUrl = *changes.avatarUrl;
    if (changes.avatarUrls) copy.avatarUrls = *changes.avatarUrls;
    if (changes.allowInviteLinks) copy.allowInviteLinks = *changes.allowInviteLinks;
    return copy;
}

// `createdAt` and `limits` take no part: two spaces that differ only there are the same snapshot.
// A new field that should count as a change has to be added here by hand.
bool Space::isSameSnapshot(const Space &other) const {
    return spaceId == other.spaceId && name == other.name && slug == other.slug && description == other.description &&
           ownerId == other.ownerId && spaceType == other.spaceType && avatarUrl == other.avatarUrl &&
           avatarUrls.large == other.avatarUrls.large && avatarUrls.medium == other.avatarUrls.medium &&
           avatarUrls.small == other.avatarUrls.small && allowInviteLinks == other.allowInviteLinks;
}

QString Space::toString() const { return QStringLiteral("Space(spaceId: %1, name: %2)").arg(spaceId, name); }

} // namespace vintorra
