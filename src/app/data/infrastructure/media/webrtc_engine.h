#pragma once

#include "domain/services/media/media_stream.h"

#include <QJsonObject>
#include <QList>
#include <QObject>

#include <memory>

#include <qcoro/qcorotask.h>

namespace vintorra {

// The WebRTC engine facilities the media engine drives: capture by constraints (the WebRTC
// "get-user-media" shapes), device enumeration and change notices, empty local streams, audio
// output selection, camera switching, the speakerphone, and video renderers.
class WebRtcEngine : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~WebRtcEngine() override = default;

    virtual QCoro::Task<MediaStreamPtr> getUserMedia(QJsonObject constraints) = 0;
    virtual QCoro::Task<MediaStreamPtr> getDisplayMedia(QJsonObject constraints) = 0;
    virtual QCoro::Task<QList<MediaDeviceInfo>> enumerateDevices() = 0;
    virtual QCoro::Task<MediaStreamPtr> createLocalMediaStream(QString id) = 0;
    virtual QCoro::Task<> selectAudioOutput(QString deviceId) = 0;
    virtual QCoro::Task<> switchCamera(MediaTrackPtr track) = 0;
    virtual QCoro::Task<> setSpeakerphoneOn(bool on) = 0;
    virtual std::unique_ptr<VideoRenderer> createVideoRenderer() = 0;
    // The operating system named in diagnostic lines ("linux", "windows").
    virtual QString osName() const = 0;
    virtual QString osVersion() const = 0;

Q_SIGNALS:
    void deviceChange();
};

} // namespace vintorra
