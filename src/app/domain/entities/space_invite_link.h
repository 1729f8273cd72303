#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace vintorra {

// One invite link of a space. (Holds what the link events need; the invites feature grows it.)
struct SpaceInviteLink {
    QString id;
    QString spaceId;
    QString createdBy;
    std::optional<QString> label;
    bool revoked = false;
    bool disabled = false;
    bool requireApproval = false;
    std::optional<qint64> maxUses;  // none: no limit
    qint64 usesCount = 0;
    QString status = QStringLiteral("active");
    QString url;
    QString shortUrl;
    bool isDefault = false;

    // "id", else "link_id"; numbers are cut to integers; a value of the wrong kind fails.
    static SpaceInviteLink fromJson(const QJsonObject &json);

    bool isActive() const { return status == QStringLiteral("active"); }

    bool operator==(const SpaceInviteLink &other) const = default;
};

} // namespace vintorra
