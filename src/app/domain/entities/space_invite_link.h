#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace vintorra {

// One invite link of a space. Immutable by convention: holders replace a link with a changed copy.
struct SpaceInviteLink {
    QString id;
    QString spaceId;
    QString createdBy;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> expiresAt;  // none: no end of validity
    bool revoked = false;
    bool disabled = false;
    std::optional<QString> label;
    QStringList tagIds;  // given to whoever joins by the link
    bool requireApproval = false;
    std::optional<qint64> maxUses;  // none: no limit
    qint64 usesCount = 0;
    std::optional<QDateTime> lastUsedAt;
    QString status = QStringLiteral("active");
    QString url;
    QString shortUrl;
    bool isDefault = false;

    // "id", else "link_id"; numbers are cut to integers; unreadable times are no time; a value of
    // the wrong kind fails (JsonTypeError).
    static SpaceInviteLink fromJson(const QJsonObject &json);
    // The seventeen keys, "id" for the id, times as local ISO-8601 text or null.
    QJsonObject toJson() const;

    bool isActive() const { return status == QStringLiteral("active"); }

    bool operator==(const SpaceInviteLink &other) const = default;
};

} // namespace vintorra
