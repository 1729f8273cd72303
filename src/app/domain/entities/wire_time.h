#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace vintorra {

// A time as the message records write it: ISO-8601 with milliseconds, no zone designator for a
// local time, "Z" for a UTC time (an offset time keeps its offset).
QString wireTime(const QDateTime &time);
inline QJsonValue wireTimeOrNull(const std::optional<QDateTime> &time) {
    return time ? QJsonValue(wireTime(*time)) : QJsonValue(QJsonValue::Null);
}

// An optional text field as the message records write it: the key only when there is a value.
inline void putOptional(QJsonObject &out, const char *key, const std::optional<QString> &value) {
    if (value) out.insert(QLatin1StringView(key), *value);
}

} // namespace vintorra
