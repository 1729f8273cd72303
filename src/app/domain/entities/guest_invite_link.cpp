/*
 * Reads a guest invite link of the service and makes copies with a new status and uses count.
 * Dates are turned into local time. The caller supplies `now`, which serves only as the base for a
 * date that is missing or not readable.
 */
#include "domain/entities/guest_invite_link.h"

#include "core/utils/json_reader.h"

namespace vintorra {

namespace {

constexpr qint64 guestLinkDefaultLifetimeSeconds = 7 * 24 * 3600;

GuestPermissions guestPermissionsOf(const QJsonObject &json) {
    GuestPermissions rights;
    // Each right is its own default, so an absent key keeps the header's value: an empty object
    // allows audio, video and chat but no screen sharing.
    rights.canAudio = json::boolOr(json, QLatin1StringView("can_audio"), rights.canAudio);
    rights.canVideo = json::boolOr(json, QLatin1StringView("can_video"), rights.canVideo);
    rights.canScreenShare = json::boolOr(json, QLatin1StringView("can_screen_share"), rights.canScreenShare);
    rights.canChat = json::boolOr(json, QLatin1StringView("can_chat"), rights.canChat);
    return rights;
}

} // namespace

QDateTime guestLinkDate(const QJsonValue &value, const QDateTime &now) {
    if (json::isInteger(value)) return QDateTime::fromSecsSinceEpoch(value.toInteger()).toLocalTime();
    if (value.isString()) {
        // Text that does not parse goes on to the fallback below and does not throw, unlike a
        // wrong kind in the other fields of a link.
        const QDateTime parsed = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
        if (parsed.isValid()) return parsed.toLocalTime();
    }
    // Adds 604800 elapsed seconds, so the clock time can shift by an hour across a daylight-saving
    // change.
    return now.toLocalTime().addSecs(guestLinkDefaultLifetimeSeconds);
}

GuestInviteLinkEntity GuestInviteLinkEntity::fromJson(const QJsonObject &json, const QDateTime &now) {
    GuestInviteLinkEntity link;
    link.inviteToken = json::stringOr(json, QLatin1StringView("invite_token"));
    link.joinUrl = json::stringOr(json, QLatin1StringView("join_url"));
    link.expiresAt = guestLinkDate(json.value(QLatin1StringView("expires_at")), now);
    link.maxUses = json::intOr(json, QLatin1StringView("max_uses"), 1);
    link.usesCount = json::intOr(json, QLatin1StringView("uses_count"), 0);
    link.status = json::stringOr(json, QLatin1StringView("status"), QStringLiteral("active"));
    const QJsonValue created = json.value(QLatin1StringView("created_at"));
    // guestLinkDate gives a date for a missing value too, so absent and null are sorted out first;
    // otherwise such a link would seem created a week after `now`.
    if (!created.isUndefined() && !created.isNull()) link.createdAt = guestLinkDate(created, now);
    link.label = json::optString(json, QLatin1StringView("label"));
    link.permissions = guestPermissionsOf(json::objectOr(json, QLatin1StringView("permissions")));
    return link;
}

// Both values are replaced, so a caller changing one passes the current value of the other.
GuestInviteLinkEntity GuestInviteLinkEntity::copyWith(QString newStatus, qint64 newUsesCount) const {
    GuestInviteLinkEntity copy = *this;
    copy.status = std::move(newStatus);
    copy.usesCount = newUsesCount;
    return copy;
}

} // namespace vintorra
