#pragma once

#include "domain/entities/space_invite_link.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace vintorra {

// The reply of "space.invite_link.generate": the created link and the address to share. The
// link carries the reply's "url"/"short_url" when they are given, else its own.
struct GenerateSpaceInviteLinkResult {
    SpaceInviteLink link;
    QString url;

    static GenerateSpaceInviteLinkResult fromJson(const QJsonObject &payload);
};

// The reply of "space.invite_link.join" and "space.invite_link.request_join". Statuses are upper
// case; any other text is neither joined nor pending.
struct SpaceInviteJoinResult {
    QString status;
    QString spaceId;
    QString requestId;

    static SpaceInviteJoinResult fromJson(const QJsonObject &payload);
    bool isJoined() const { return status == QStringLiteral("JOINED") || status == QStringLiteral("ALREADY_MEMBER"); }
    bool isPending() const { return status == QStringLiteral("PENDING"); }
};

// The space an invite preview leads to.
struct SpaceInvitePreviewSpace {
    QString id;
    QString name = QStringLiteral("Пространство");
    QString description;
    QString avatarUrl;
    qint64 memberCount = 0;

    static SpaceInvitePreviewSpace fromJson(const QJsonObject &json);
    bool operator==(const SpaceInvitePreviewSpace &other) const = default;
};

// What an invite link leads to, from the HTTP preview. The default value is the preview of a
// link the service does not know.
struct SpaceInvitePreview {
    QString status = QStringLiteral("not_found");
    bool requireApproval = false;
    std::optional<SpaceInvitePreviewSpace> space;

    static SpaceInvitePreview fromJson(const QJsonObject &json);
    bool isActive() const { return status == QStringLiteral("active"); }
    bool operator==(const SpaceInvitePreview &other) const = default;
};

} // namespace vintorra
