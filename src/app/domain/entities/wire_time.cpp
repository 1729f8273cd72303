/*
 * Formats a time by its spec: local and UTC share one millisecond pattern, and only UTC gets a
 * trailing Z.
 */
#include "domain/entities/wire_time.h"

namespace vintorra {

QString wireTime(const QDateTime &time) {
    static const QString pattern = QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz");
    switch (time.timeSpec()) {
    case Qt::LocalTime: return time.toString(pattern);
    case Qt::UTC: return time.toString(pattern) + QLatin1Char('Z');
    default: return time.toString(Qt::ISODateWithMs);
    }
}

} // namespace vintorra
