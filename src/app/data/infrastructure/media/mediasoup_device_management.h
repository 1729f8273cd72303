#pragma once

#include "data/infrastructure/media/mediasoup_client_base.h"

namespace vintorra {

// Device operations of the media engine: lists of microphones, speakers and cameras (entries
// without an id are left out), the microphone permission prompt, switching the microphone of a
// running call without a new producer, the audio output, the camera and the speakerphone.
class MediasoupDeviceManagement : public MediasoupClientBase {
    Q_OBJECT
public:
    using MediasoupClientBase::MediasoupClientBase;

    QCoro::Task<QList<MediaDeviceInfo>> getAudioInputDevices() override;
    QCoro::Task<QList<MediaDeviceInfo>> getAudioOutputDevices() override;
    QCoro::Task<QList<MediaDeviceInfo>> getVideoInputDevices() override;
    // Never fails: a refusal shows only in the next enumeration.
    QCoro::Task<> ensureAudioPermission() override;
    // The same producer (same id) keeps sending, from the new device; the old tracks are stopped
    // and removed; a muted call stays muted. One switch at a time.
    QCoro::Task<> setAudioInputDevice(QString deviceId, bool muted) override;
    QCoro::Task<> setAudioOutputDevice(QString deviceId) override;
    QCoro::Task<> switchCamera() override;
    QCoro::Task<> toggleSpeaker(bool on) override;

private:
    QCoro::Task<QList<MediaDeviceInfo>> devicesOf(QString kind);
};

} // namespace vintorra
