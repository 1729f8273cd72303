/*
 * Reduces a space tags frame to its space id and announces that alone; nothing else in the payload
 * is passed on.
 */
#include "data/datasources/websocket/space_tag_frame_decoder.h"

namespace vintorra {

SpaceTagFrameDecoder::SpaceTagFrameDecoder(QObject *parent)
    : FrameDecoder(QStringLiteral("space tags"), {QStringLiteral("space.tags.updated")}, parent) {}

void SpaceTagFrameDecoder::decode(const QString &, const QJsonObject &frame) {
    Q_EMIT tagsUpdated(requireId(payloadOf(frame), QLatin1StringView("space_id")));
}

} // namespace vintorra
