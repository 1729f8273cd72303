#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QStringList>

#include <optional>

namespace vintorra {

class Clock;

// Readings the integration records share.
namespace integrationjson {

// A time as ISO-8601 text or a map with "seconds", in local time; absent or unreadable is none.
std::optional<QDateTime> optTime(const QJsonObject &json, QLatin1StringView key);
// As optTime, with "now" (the clock's, else the system's) in place of none.
QDateTime timeOrNow(const QJsonObject &json, QLatin1StringView key, const Clock *clock);
// The text items of a list; a value that is not a list gives an empty list, other items are dropped.
QStringList textItems(const QJsonValue &value);
// An object under `key`; absent or null reads as an empty object, another kind fails.
QJsonObject objectOrEmpty(const QJsonObject &json, QLatin1StringView key);

} // namespace integrationjson

} // namespace vintorra
