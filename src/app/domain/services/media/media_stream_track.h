#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace vintorra {

// What a track reports about itself (the WebRTC "settings"); absent values are unknown.
struct MediaTrackSettings {
    std::optional<int> width;
    std::optional<int> height;
    std::optional<int> rotation;  // degrees
    std::optional<double> frameRate;
    QString facingMode;
    QString deviceId;
    std::optional<bool> autoGainControl;
    std::optional<bool> echoCancellation;
    std::optional<bool> noiseSuppression;
    std::optional<int> sampleRate;
    std::optional<int> channelCount;

    // The known values under their WebRTC names ("width", "facingMode", "autoGainControl", …).
    QJsonObject toJson() const;
};

// One audio or video track of a media stream: a capture of a device, or the media of a consumer.
// `enabled` is the user's switch (a disabled track sends silence or nothing); `muted` is the
// engine's report that its source delivers no data. A stopped track never delivers again.
class MediaStreamTrack : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~MediaStreamTrack() override = default;

    virtual QString id() const = 0;
    virtual QString kind() const = 0;  // "audio" or "video"
    virtual bool enabled() const = 0;
    virtual void setEnabled(bool enabled) = 0;
    virtual bool muted() const = 0;
    virtual bool isStopped() const = 0;
    virtual MediaTrackSettings settings() const = 0;
    virtual QCoro::Task<> stop() = 0;

Q_SIGNALS:
    void mutedChanged(bool muted);
    void ended();
};

using MediaTrackPtr = std::shared_ptr<MediaStreamTrack>;

} // namespace vintorra
