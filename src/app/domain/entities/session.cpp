/*
 * Reads one signed-in device from the service's JSON. Descriptive fields fall back to defaults,
 * while the id and both times must be there, so a bad entry ends in an exception and no
 * half-filled session comes out.
 */
#include "domain/entities/session.h"

#include "core/utils/json_reader.h"

#include <stdexcept>

namespace vintorra {

namespace {

QDateTime requireIsoTime(const QJsonObject &json, QLatin1StringView key) {
    const QString text = json::requireString(json, key);
    const QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    // An empty text is refused here too, since it parses to an invalid time. The message carries
    // both key and text.
    if (!time.isValid())
        throw std::invalid_argument(QStringLiteral("\"%1\" is not an ISO-8601 time: %2").arg(key, text).toStdString());
    return time;
}

} // namespace

Session Session::fromJson(const QJsonObject &json) {
    using namespace vintorra::json;
    Session session;
    session.sessionId = requireString(json, QLatin1StringView("session_id"));
    session.deviceName = stringOr(json, QLatin1StringView("device_name"));
    session.deviceType = stringOr(json, QLatin1StringView("device_type"), QStringLiteral("unknown"));
    session.ipAddress = stringOr(json, QLatin1StringView("ip_address"));
    session.location = stringOr(json, QLatin1StringView("location"));
    session.lastUsedAt = requireIsoTime(json, QLatin1StringView("last_used_at"));
    // Called only for its exception; the parsed time is dropped.
    requireIsoTime(json, QLatin1StringView("created_at"));
    session.isCurrent = boolOr(json, QLatin1StringView("is_current"));
    return session;
}

} // namespace vintorra
