#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace vintorra {

// The other participant of a direct chat. `id` is that person's user id.
struct DirectChatCompanion {
    QString id;
    QString nickname = QStringLiteral("Unknown");
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> fullName;
    std::optional<QString> avatarUrl;
    bool isDeleted = false;  // the person's account is deleted
    QString memberType = QStringLiteral("user");
    QString rawDisplayName;

    // "id", else "user_id"; "display_name" becomes `rawDisplayName`; an empty "member_type" reads as
    // "user". A value of the wrong kind fails (json::JsonTypeError).
    static DirectChatCompanion fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    // The service's display name, else the full name, else first and last name, else the nickname.
    QString displayName() const;
    bool isBot() const { return memberType == QLatin1String("bot"); }
    // The same person, marked as a deleted account.
    DirectChatCompanion markedDeleted() const;

    bool operator==(const DirectChatCompanion &other) const = default;
};

} // namespace vintorra
