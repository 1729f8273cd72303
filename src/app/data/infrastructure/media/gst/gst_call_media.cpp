/*
 * Builds the media engine of a call from plain options and keeps its parts in one object. Creation
 * waits for GStreamer's initialisation, translates the options into the GStreamer set and gives
 * the same set to the engine and the device factory, on which the client is then built.
 */
#include "data/infrastructure/media/gst/gst_call_media.h"

#include "data/infrastructure/media/gst/gst_sfu_client.h"
#include "data/infrastructure/media/gst/gst_support.h"
#include "data/infrastructure/media/gst/gst_webrtc_engine.h"
#include "data/infrastructure/media/mediasoup_rtc_media_client.h"

#include <QThreadPool>

namespace vintorra {

namespace {

class GstCallMedia final : public CallMediaEngine {
public:
    GstCallMedia(const gstmedia::GstMediaOptions &options, const LoggerInterface &logger, Clock &clock)
        : m_engine(options), m_devices(options), m_client(logger, clock, m_engine, m_devices) {}
    RtcMediaClient &client() override { return m_client; }
    void followAudioOutput(QObject *context, std::function<void(const QString &deviceId)> follow) override {
        // Qt drops the connection when either the engine or `context` is destroyed, so the
        // callback needs no explicit removal.
        QObject::connect(&m_engine, &gstmedia::GstWebRtcEngine::audioOutputSelected, context, std::move(follow));
    }

private:
    // Declared in the order they depend on each other: the client goes first at the end.
    gstmedia::GstWebRtcEngine m_engine;
    gstmedia::GstSfuDeviceFactory m_devices;
    MediasoupRtcMediaClient m_client;
};

} // namespace

void startGstInitialisationInBackground() { QThreadPool::globalInstance()->start([] { gstmedia::ensureGstInitialised(); }); }

std::unique_ptr<CallMediaEngine> createGstCallMedia(const CallMediaOptions &options, const LoggerInterface &logger,
                                                    Clock &clock) {
    gstmedia::ensureGstInitialised();
    gstmedia::GstMediaOptions gst;
    gst.testSources = options.testSources;
    gst.testToneHz = options.testToneHz;
    gst.testPictureRgb = options.testPictureRgb;
    gst.secondTestPictureRgb = options.secondTestPictureRgb;
    // An empty name keeps the default already in the GStreamer options. This has to be settled
    // before the next line, which starts the shared output with that sink; copies of the options
    // then point to the same output object.
    if (!options.audioSink.isEmpty()) gst.audioSink = options.audioSink;
    gst.audioOutput = std::make_shared<gstmedia::GstAudioOutput>(gst.audioSink);
    gst.iceLocalAddresses = options.iceLocalAddresses;
    return std::make_unique<GstCallMedia>(gst, logger, clock);
}

} // namespace vintorra
