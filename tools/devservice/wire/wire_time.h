#pragma once

#include <QDateTime>
#include <QString>

namespace vintorra::devservice::wire {

// A time as the service writes it: UTC, ISO 8601 with milliseconds.
inline QString isoTime(const QDateTime &time) { return time.toUTC().toString(Qt::ISODateWithMs); }

} // namespace vintorra::devservice::wire
