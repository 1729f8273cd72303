#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace vintorra {

// A member of a conversation, as "conversation.members" lists them.
struct ConversationMember {
    QString userId;
    QString username;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    QString role = QStringLiteral("member");
    QString avatarUrl;
    QString timezone;
    std::optional<QString> spaceId;
    QString memberType = QStringLiteral("user");  // also for an empty text

    // Absent or null keys take the defaults; a value of the wrong kind fails (json::JsonTypeError).
    static ConversationMember fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    // First and last name (the non-empty ones), else the username.
    QString displayName() const;
    bool isBot() const { return memberType == QLatin1String("bot"); }

    // "ConversationMember(userId: …, username: …, role: …)"
    QString toString() const;
    // Members are the same when user id, username and role are.
    bool operator==(const ConversationMember &other) const {
        return userId == other.userId && username == other.username && role == other.role;
    }
};

size_t qHash(const ConversationMember &member, size_t seed = 0);

} // namespace vintorra
