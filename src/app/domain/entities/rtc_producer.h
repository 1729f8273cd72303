#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace vintorra {

// A remote producer of the current room, as "voice.new_producer" and the join reply announce it.
struct RtcProducer {
    QString producerId;
    QString userId;
    QString kind = QStringLiteral("video");  // an announced producer without "kind" counts as video
    bool paused = false;
    std::optional<QJsonObject> appData;

    // "app_data": an object, or a text that decodes to one; anything else is absent. A "rotation"
    // other than 0, 90, 180 or 270 (a peer's own data, passed through by the service) is dropped.
    static RtcProducer fromJson(const QJsonObject &json);
    // "app_data" is null when absent.
    QJsonObject toJson() const;

    // "source" is "screen".
    bool isScreenShare() const;
    // The camera's rotation in degrees: 0, 90, 180 or 270; 0 when the data names none.
    int rotation() const;
    // The producer's application data with `update` written over it (new values win, other keys
    // stay). A rotation in the update that is not one of the four right angles is not taken.
    RtcProducer withMetadata(const QJsonObject &update) const;

    bool operator==(const RtcProducer &other) const = default;
};

// Whether `value` is a rotation a tile can show: exactly 0, 90, 180 or 270 (as an integer).
bool isAcceptedRotation(const QJsonValue &value);

} // namespace vintorra
