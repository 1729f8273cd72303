#pragma once

#include "data/datasources/websocket/frame_decoder.h"

namespace vintorra {

// What the session side hears from the server-event stream. The service pushes no session frames
// yet; the stream's connection errors come here, for the authentication state to show.
class SessionEventDecoder final : public FrameDecoder {
    Q_OBJECT
public:
    explicit SessionEventDecoder(QObject *parent = nullptr);

    void decode(const QString &type, const QJsonObject &frame) override;
    void streamFailed(const QString &error) override;

Q_SIGNALS:
    void connectionError(const QString &error);
};

} // namespace vintorra
