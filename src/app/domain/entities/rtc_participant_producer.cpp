/*
 * Reads one roster producer from JSON; its application data may come as an object or as text
 * holding one.
 */
#include "domain/entities/rtc_participant_producer.h"

#include "core/utils/json_reader.h"

#include <QJsonDocument>

namespace vintorra {

std::optional<QJsonObject> producerAppDataFrom(const QJsonValue &value) {
    if (value.isObject()) return value.toObject();
    if (value.isString() && !value.toString().isEmpty()) {
        // Broken text gives a null document and "[1]" gives an array document; both fail the
        // object test and end as absent.
        const QJsonDocument doc = QJsonDocument::fromJson(value.toString().toUtf8());
        if (doc.isObject()) return doc.object();
    }
    return std::nullopt;
}

RtcParticipantProducer RtcParticipantProducer::fromJson(const QJsonObject &json) {
    using namespace vintorra::json;
    RtcParticipantProducer p;
    // The argument of value_or is evaluated first, so "id" is read even when "producer_id" is
    // present.
    p.id = optString(json, QLatin1StringView("producer_id")).value_or(stringOr(json, QLatin1StringView("id")));
    p.kind = stringOr(json, QLatin1StringView("kind"), QStringLiteral("audio"));
    p.userId = optString(json, QLatin1StringView("user_id"));
    p.paused = boolOr(json, QLatin1StringView("paused"));
    p.appData = producerAppDataFrom(json.value(QLatin1StringView("app_data")));
    return p;
}

} // namespace vintorra
