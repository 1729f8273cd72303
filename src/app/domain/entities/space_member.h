#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

namespace vintorra {

// One member of a space. Two records are equal when their user ids are.
struct SpaceMember {
    QString userId;
    QString username = QStringLiteral("Unknown");
    QString role = QStringLiteral("member");
    QDateTime joinedAt;
    QString firstName;
    QString lastName;
    QString rawDisplayName;
    QString timezone;
    QString avatarUrl;
    QString memberType = QStringLiteral("user");  // "user" or "bot"

    // Fails (json::JsonTypeError) when a key holds a value of the wrong kind.
    static SpaceMember fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    // The display name as given (untrimmed), else "first last" trimmed, else the username.
    QString displayName() const;
    bool hasFullName() const { return !firstName.isEmpty() || !lastName.isEmpty(); }
    bool isBot() const { return memberType == QLatin1StringView("bot"); }

    QString toString() const;
    bool operator==(const SpaceMember &other) const { return userId == other.userId; }
};

} // namespace vintorra
