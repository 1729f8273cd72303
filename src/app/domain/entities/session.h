#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

namespace vintorra {

// One device on which the user is signed in, as "auth.sessions.list" lists it.
struct Session {
    QString sessionId;
    QString deviceName;
    QString deviceType = QStringLiteral("unknown");  // "mobile", "tablet", "desktop" or another value
    QString ipAddress;
    QString location;
    QDateTime lastUsedAt;  // as sent (its own offset kept), not converted to local time
    bool isCurrent = false;

    // "session_id", "last_used_at" and "created_at" (ISO-8601) are required; a missing or malformed
    // one fails (std::invalid_argument or json::JsonTypeError). "created_at" is checked, not kept.
    static Session fromJson(const QJsonObject &json);

    bool operator==(const Session &other) const { return sessionId == other.sessionId; }
};

} // namespace vintorra
