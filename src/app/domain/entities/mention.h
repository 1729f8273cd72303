#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace vintorra {

// One mention candidate offered by the service's mention search ("user", "bot", "tag" or "special").
struct MentionTarget {
    QString type = QStringLiteral("user");
    QString id;
    QString name;
    QString displayName;
    std::optional<QString> avatarUrl;

    // Each field from the first of its keys holding a non-empty text (trimmed); values of other kinds
    // are passed over, except an "avatar_url" that is present but not text, which fails.
    static MentionTarget fromJson(const QJsonObject &json);

    // The word written after "@".
    QString mentionName() const;
    // "@" + mentionName().
    QString mentionDisplayName() const { return QLatin1Char('@') + mentionName(); }
    // A "special" candidate named or identified "here" stands for the members online now.
    bool isHere() const;

    QString toString() const;
    bool operator==(const MentionTarget &other) const { return id == other.id; }
};

// One mention carried by a message: "user", "tag", "here" or "all", with its target.
struct MentionDetail {
    QString type = QStringLiteral("user");
    QString targetId;
    QString displayName;

    // Texts only: another kind fails (json::JsonTypeError).
    static MentionDetail fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    QString toString() const;

    // The display name does not count.
    bool operator==(const MentionDetail &other) const { return type == other.type && targetId == other.targetId; }
};

size_t qHash(const MentionDetail &detail, size_t seed = 0);
size_t qHash(const MentionTarget &target, size_t seed = 0);

} // namespace vintorra
