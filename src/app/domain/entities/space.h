#pragma once

#include "domain/entities/avatar_urls.h"
#include "domain/entities/space_limits.h"

#include <QDateTime>
#include <QJsonObject>
#include <QMetaType>
#include <QString>

#include <optional>

namespace vintorra {

// One space the signed-in user belongs to. Immutable: a change is a new record that replaces the
// old one in the list that holds it. Two records are equal when their ids are.
struct Space {
    Q_GADGET
    Q_PROPERTY(QString spaceId MEMBER spaceId CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QString slug MEMBER slug CONSTANT)
    Q_PROPERTY(QString description MEMBER description CONSTANT)
    Q_PROPERTY(QString ownerId MEMBER ownerId CONSTANT)
    Q_PROPERTY(QString spaceType MEMBER spaceType CONSTANT)
    Q_PROPERTY(QString avatarUrl MEMBER avatarUrl CONSTANT)
    Q_PROPERTY(QString avatarLarge READ avatarLarge CONSTANT)
    Q_PROPERTY(QString avatarMedium READ avatarMedium CONSTANT)
    Q_PROPERTY(QString avatarSmall READ avatarSmall CONSTANT)
    Q_PROPERTY(bool allowInviteLinks MEMBER allowInviteLinks CONSTANT)
    Q_PROPERTY(bool hasAvatar READ hasAvatar CONSTANT)
    Q_PROPERTY(bool isValid READ isValid CONSTANT)

public:
    QString spaceId;
    QString name = QStringLiteral("Unnamed Space");
    QString slug;
    QString description;
    QString ownerId;
    QDateTime createdAt;
    QString spaceType = QStringLiteral("private");
    QString avatarUrl;
    AvatarUrls avatarUrls;
    std::optional<SpaceLimits> limits;
    bool allowInviteLinks = true;

    // Fails (json::JsonTypeError) when a key holds a value of the wrong kind; a non-object under
    // "limits" or "avatar_urls" reads as absent.
    static Space fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    struct Changes {
        std::optional<QString> avatarUrl;
        std::optional<AvatarUrls> avatarUrls;
        std::optional<bool> allowInviteLinks;
    };
    Space copyWith(const Changes &changes) const;

    bool hasAvatar() const {
        return !avatarUrl.isEmpty() || !avatarUrls.large.isEmpty() || !avatarUrls.medium.isEmpty() ||
               !avatarUrls.small.isEmpty();
    }
    bool isValid() const { return !spaceId.isEmpty(); }
    QString avatarLarge() const { return avatarUrls.large; }
    QString avatarMedium() const { return avatarUrls.medium; }
    QString avatarSmall() const { return avatarUrls.small; }
    // Whether `other` brings nothing new for display (creation time and limits take no part).
    bool isSameSnapshot(const Space &other) const;

    QString toString() const;
    bool operator==(const Space &other) const { return spaceId == other.spaceId; }
};

} // namespace vintorra

Q_DECLARE_METATYPE(vintorra::Space)
