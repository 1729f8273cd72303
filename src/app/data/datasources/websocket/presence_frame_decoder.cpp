/*
 * Takes the payload of a presence frame, builds a UserPresence from it and hands that to listeners
 * through presenceChanged.
 */
#include "data/datasources/websocket/presence_frame_decoder.h"

namespace vintorra {

PresenceFrameDecoder::PresenceFrameDecoder(QObject *parent)
    : FrameDecoder(QStringLiteral("presence"), {QStringLiteral("user.presence_changed")}, parent) {}

void PresenceFrameDecoder::decode(const QString &, const QJsonObject &frame) {
    Q_EMIT presenceChanged(UserPresence::fromJson(payloadOf(frame)));
}

} // namespace vintorra
