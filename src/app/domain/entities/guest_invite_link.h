#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace vintorra {

// The four rights of a guest invite.
struct GuestPermissions {
    bool canAudio = true;
    bool canVideo = true;
    bool canScreenShare = false;
    bool canChat = true;

    bool operator==(const GuestPermissions &other) const = default;
};

// One guest invite link of a room, as the service lists or creates it.
struct GuestInviteLinkEntity {
    QString inviteToken;
    QString joinUrl;
    QDateTime expiresAt;
    qint64 maxUses = 1;
    qint64 usesCount = 0;
    QString status = QStringLiteral("active");
    std::optional<QDateTime> createdAt;
    std::optional<QString> label;
    GuestPermissions permissions;

    // Reads one link of the service. A value of an unexpected kind (a text for the uses count)
    // throws json::JsonTypeError; a missing expiry means a week from `now`.
    static GuestInviteLinkEntity fromJson(const QJsonObject &json, const QDateTime &now);

    GuestInviteLinkEntity copyWith(QString newStatus, qint64 newUsesCount) const;
    bool isActive() const { return status == QLatin1String("active"); }

    bool operator==(const GuestInviteLinkEntity &other) const = default;
};

// The link dates: whole seconds since the epoch or ISO-8601 text; anything else (and a missing
// value) is `now` plus seven days.
QDateTime guestLinkDate(const QJsonValue &value, const QDateTime &now);

} // namespace vintorra
