#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace vintorra {

// One previewed member of a voice room.
struct VoiceRuntimePreview {
    QString userId;
    QString username;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> avatarUrl;

    static VoiceRuntimePreview fromJson(const QJsonObject &json);
    // "user_id" and "username" always; the optional fields only when present.
    QJsonObject toJson() const;
    // First and last name (present and not empty) joined by a blank, else the user name.
    QString displayName() const;

    bool operator==(const VoiceRuntimePreview &other) const = default;
};

} // namespace vintorra
