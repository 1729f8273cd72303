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
    QString rawDisplayName;

    // "id", else "user_id"; "display_name" becomes `rawDisplayName`.
    static DirectChatCompanion fromJson(const QJsonObject &json);

    // The service's display name, else the full name, else first and last name, else the nickname.
    QString displayName() const;

    bool operator==(const DirectChatCompanion &other) const = default;
};

} // namespace vintorra
