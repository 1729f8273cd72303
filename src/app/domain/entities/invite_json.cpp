/*
 * Helpers for the id lists and times of invite records, one reading from JSON and one writing to
 * it.
 */
#include "domain/entities/invite_json.h"

#include "domain/entities/json_text.h"

namespace vintorra::invitejson {

QStringList idList(const QJsonObject &obj, QLatin1StringView key) {
    QStringList ids = json::textList(obj, key);
    ids.removeAll(QString());
    return ids;
}

QJsonValue timeValue(const std::optional<QDateTime> &time) {
    // An invalid time is written as null too, since its text would be empty.
    if (!time || !time->isValid()) return QJsonValue(QJsonValue::Null);
    return time->toLocalTime().toString(Qt::ISODateWithMs);
}

} // namespace vintorra::invitejson
