#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace vintorra {

// Another user's online state and last-seen time, as the service reports it. Only ever read.
struct UserPresence {
    QString userId;
    bool online = false;
    std::optional<QDateTime> lastSeen;  // in the zone the service gave it

    // "last_seen" is ISO-8601 text; text that does not parse gives none.
    static UserPresence fromJson(const QJsonObject &json);

    // The Russian label: "В сети", "Не в сети", "Только что", "5 мин назад", "3 ч назад", "Вчера",
    // "4 дн назад", "Неделю назад", "2 нед назад", then a date ("5 мар", "5 мар 2023").
    QString lastSeenText(const QDateTime &now) const;

    // "UserPresence(userId: <id>, online: <flag>, lastSeen: <time>)"
    QString toString() const;

    bool operator==(const UserPresence &other) const = default;
};

} // namespace vintorra
