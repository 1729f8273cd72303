#pragma once

#include "data/infrastructure/media/mediasoup_device_management.h"

namespace vintorra {

// Quality levels of the media engine: a local level from the bit rate the camera producer achieves
// (down after two worse samples in a row, up after four better ones), and a level per remote user
// from each video consumer's bit rate (every rated sample may change it). Samples less than
// 1000 ms apart only move the baseline.
class MediasoupQuality : public MediasoupDeviceManagement {
    Q_OBJECT
public:
    static constexpr int kSamplesToDegrade = 2;
    static constexpr int kSamplesToUpgrade = 4;
    static constexpr qint64 kMinSampleSpacingMs = 1000;

    using MediasoupDeviceManagement::MediasoupDeviceManagement;

    void evaluateLocalNetworkQuality(qint64 bytesSent);
    void evaluateRemoteQuality(QString peerId, QString consumerId, qint64 bytesReceived);
    void resetQualityState();

private:
    void applyLevel(MediaQualityLevel level);
};

} // namespace vintorra
