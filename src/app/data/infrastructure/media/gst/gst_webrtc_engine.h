#pragma once

#include "data/infrastructure/media/gst/gst_media_session.h"
#include "data/infrastructure/media/webrtc_engine.h"

#include <future>

namespace vintorra::gstmedia {

// The WebRTC engine on GStreamer: captures by the get-user-media constraint shapes (microphone,
// camera; test sources when the options say so), devices from GStreamer's device monitor (plus
// the test sources), streams, and renderers that report frames.
class GstWebRtcEngine final : public WebRtcEngine {
    Q_OBJECT
public:
    explicit GstWebRtcEngine(GstMediaOptions options, QObject *parent = nullptr);
    ~GstWebRtcEngine() override;

    QCoro::Task<MediaStreamPtr> getUserMedia(QJsonObject constraints) override;
    QCoro::Task<MediaStreamPtr> getDisplayMedia(QJsonObject constraints) override;
    QCoro::Task<QList<MediaDeviceInfo>> enumerateDevices() override;
    QCoro::Task<MediaStreamPtr> createLocalMediaStream(QString id) override;
    QCoro::Task<> selectAudioOutput(QString deviceId) override;
    QCoro::Task<> switchCamera(MediaTrackPtr track) override;
    QCoro::Task<> setSpeakerphoneOn(bool on) override;
    std::unique_ptr<VideoRenderer> createVideoRenderer() override;
    QString osName() const override;
    QString osVersion() const override;

    const GstMediaOptions &options() const { return m_options; }

Q_SIGNALS:
    // The output the user picked for the call's sound, as its device id (empty: the default), so
    // what else plays for calls (their sounds) can follow it.
    void audioOutputSelected(const QString &deviceId);

private:
    void watchDevices();

    GstMediaOptions m_options;
    int m_streams = 0;
    // Reports microphones, outputs and cameras coming and going as `deviceChange`. Made and
    // started on a thread of its own: loading the device providers' plug-ins and starting them
    // took about 10 ms of the UI thread while the client starts. Read only after `m_watching`.
    GstDeviceMonitor *m_deviceMonitor = nullptr;
    std::future<void> m_watching;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace vintorra::gstmedia
