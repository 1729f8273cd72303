#pragma once

#include "data/datasources/websocket/frame_decoder.h"

namespace vintorra {

// "space.tags.updated": the tags, assignments or permissions of a space changed on the service.
class SpaceTagFrameDecoder final : public FrameDecoder {
    Q_OBJECT
public:
    explicit SpaceTagFrameDecoder(QObject *parent = nullptr);

    void decode(const QString &type, const QJsonObject &frame) override;

Q_SIGNALS:
    void tagsUpdated(const QString &spaceId);
};

} // namespace vintorra
