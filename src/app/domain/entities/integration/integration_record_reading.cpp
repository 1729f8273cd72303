/*
 * Reads times, text lists and nested objects out of JSON for the record readers, with timeOrNow
 * built on optTime so that both accept the same forms of time.
 */
#include "domain/entities/integration/integration_record_reading.h"

#include "core/utils/clock.h"
#include "core/utils/date_time_parser.h"
#include "core/utils/json_reader.h"

#include <QJsonArray>

namespace vintorra::integrationjson {

std::optional<QDateTime> optTime(const QJsonObject &json, QLatin1StringView key) {
    return DateTimeParser::parseNullable(json.value(key));
}

QDateTime timeOrNow(const QJsonObject &json, QLatin1StringView key, const Clock *clock) {
    if (auto time = optTime(json, key)) return *time;
    // The clock's time is turned into local time to match the parsed times, which are local too.
    return clock ? clock->now().toLocalTime() : QDateTime::currentDateTime();
}

QStringList textItems(const QJsonValue &value) {
    QStringList out;
    if (!value.isArray()) return out;
    for (const QJsonValue &item : value.toArray())
        if (item.isString()) out.append(item.toString());
    return out;
}

QJsonObject objectOrEmpty(const QJsonObject &json, QLatin1StringView key) { return json::objectOr(json, key); }

} // namespace vintorra::integrationjson
