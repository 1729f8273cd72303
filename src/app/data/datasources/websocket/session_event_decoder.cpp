/*
 * Gives the base an empty type list, ignores any frame passed to decode, and re-emits stream
 * failures as connectionError.
 */
#include "data/datasources/websocket/session_event_decoder.h"

namespace vintorra {

SessionEventDecoder::SessionEventDecoder(QObject *parent) : FrameDecoder(QStringLiteral("session"), {}, parent) {}

void SessionEventDecoder::decode(const QString &, const QJsonObject &) {}

void SessionEventDecoder::streamFailed(const QString &error) { Q_EMIT connectionError(error); }

} // namespace vintorra
