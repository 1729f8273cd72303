#pragma once

#include "core/utils/patch.h"
#include "domain/entities/avatar_urls.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace vintorra {

// The one record of a person, for the signed-in user and for everybody else.
struct User {
    QString userId;
    QString username = QStringLiteral("Unknown");
    QString email;
    bool emailVerified = false;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> timezone;  // IANA name such as "Europe/Moscow"
    std::optional<QString> avatarUrl;
    std::optional<AvatarUrls> avatarUrls;
    bool isDeleted = false;

    // Absent or null keys take the defaults above; a value of another JSON kind fails
    // (json::JsonTypeError), which repositories report as an UnknownApiException.
    static User fromJson(const QJsonObject &json);
    // The optional names only when present, "is_deleted" only for a deleted user, never "avatar_urls".
    QJsonObject toJson() const;

    // First and last name (each only when present and not empty) joined by a blank, else the username.
    QString displayName() const;

    struct Changes {
        std::optional<QString> email;  // none keeps the current value
        std::optional<bool> emailVerified;
        Patch<QString> firstName;  // left out keeps, std::nullopt clears
        Patch<QString> lastName;
        Patch<QString> timezone;
        Patch<QString> avatarUrl;
        Patch<AvatarUrls> avatarUrls;
    };
    User copyWith(const Changes &changes) const;

    // "User(userId: <id>, username: <name>)"
    QString toString() const;

    // A user is identified by its id alone.
    bool operator==(const User &other) const { return userId == other.userId; }
};

} // namespace vintorra
