/*
 * Stores a decoder's name and claimed types, and gives subclasses payload checks that throw, so a
 * decode() that calls them first stops before it emits.
 */
#include "data/datasources/websocket/frame_decoder.h"

#include "core/utils/json_reader.h"

namespace vintorra {

FrameDecoder::FrameDecoder(QString name, QStringList frameTypes, QObject *parent)
    : QObject(parent), m_name(std::move(name)), m_frameTypes(std::move(frameTypes)) {}

void FrameDecoder::streamFailed(const QString &) {}

QJsonObject FrameDecoder::payloadOf(const QJsonObject &frame) {
    return json::requireObject(frame, QLatin1StringView("payload"));
}

QString FrameDecoder::requireId(const QJsonObject &payload, QLatin1StringView key) {
    // An absent id and an empty one are treated alike.
    const QString id = json::stringOr(payload, key);
    if (id.isEmpty()) throw FrameDecodeError(QStringLiteral("no \"%1\"").arg(key).toStdString());
    return id;
}

} // namespace vintorra
