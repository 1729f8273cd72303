#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace vintorra {

// A producer as a room roster lists it under a participant.
struct RtcParticipantProducer {
    QString id;                          // "producer_id", else "id"
    QString kind = QStringLiteral("audio");  // a roster producer without "kind" counts as audio
    std::optional<QString> userId;
    bool paused = false;
    std::optional<QJsonObject> appData;  // an object, or a text holding one; anything else is absent

    static RtcParticipantProducer fromJson(const QJsonObject &json);

    bool operator==(const RtcParticipantProducer &other) const = default;
};

// Application data as producers carry it: an object is taken, a non-empty text that decodes to an
// object is taken, anything else is absent. A value of another kind is not an error here.
std::optional<QJsonObject> producerAppDataFrom(const QJsonValue &value);

} // namespace vintorra
