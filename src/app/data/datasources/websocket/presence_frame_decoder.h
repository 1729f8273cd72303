#pragma once

#include "data/datasources/websocket/frame_decoder.h"
#include "domain/entities/user_presence.h"

namespace vintorra {

// "user.presence_changed": another user came online, went away or was last seen at a new time.
class PresenceFrameDecoder final : public FrameDecoder {
    Q_OBJECT
public:
    explicit PresenceFrameDecoder(QObject *parent = nullptr);

    void decode(const QString &type, const QJsonObject &frame) override;

Q_SIGNALS:
    void presenceChanged(const vintorra::UserPresence &presence);
};

} // namespace vintorra
