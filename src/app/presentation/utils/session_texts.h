#pragma once

#include "domain/entities/session.h"

#include <QDateTime>
#include <QString>

namespace vintorra {

// The texts of a device-session tile.
class SessionTexts {
public:
    // "Только что", "<m> мин. назад", "<h> ч. назад", "Вчера", "<d> дн. назад", or from 7 days on the
    // date as dd.MM.yyyy of the time as sent (not converted to local time).
    static QString lastUsed(const QDateTime &lastUsedAt, const QDateTime &now);
    // Location and IP address, each only when not empty, joined by " • ".
    static QString subtitle(const Session &session);
    // The icon by device type: "phone", "tablet", "computer" or "devices".
    static QString deviceIcon(const QString &deviceType);
};

} // namespace vintorra
