#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>

#include <optional>

namespace vintorra::invitejson {

// A list of ids as the invite records keep it: each element's text form, empty texts dropped.
// Absent or null gives the empty list; a value that is not a list fails (JsonTypeError).
QStringList idList(const QJsonObject &obj, QLatin1StringView key);

// A time as the invite records write it: local ISO-8601 text with milliseconds, or null.
QJsonValue timeValue(const std::optional<QDateTime> &time);

} // namespace vintorra::invitejson
