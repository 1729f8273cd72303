/*
 * Lets a test drive a call through its media steps one at a time. Most asynchronous methods first
 * pass through step(), which records the name, waits if a gate is set for it, and throws if an
 * error text is set; only then does the method store its result. Producing also calls the handler
 * given to createSendTransport and keeps the id it returns, so that transport has to be created
 * before anything is produced. dispose() forgets the ids and the handler but keeps recorded steps,
 * gates and error texts.
 */
#pragma once

#include "domain/services/rtc_media_client.h"
#include "fake_media.h"

#include <QHash>
#include <QStringList>
// After the Qt headers: moc cannot read the C++ library headers this pulls in when they come first.
#include "core/utils/completer.h"

#include <stdexcept>

namespace vintorra::testing {

// The call's media engine as the call state sees it, without any media: every step is recorded
// and answers at once, fails with a set text, or waits at a gate the test opens
// (`hold("initialize")` … `open("initialize")`), so a test can cancel a call at each wait.
// Producing signals the send transport's produce handler, as the real engine does, so the
// "voice.produce" request goes out.
class FakeRtcMediaClient : public RtcMediaClient {
    Q_OBJECT
public:
    // A name is added when the call begins, so steps that are still waiting or have failed are
    // listed as well.
    QStringList steps;            // "initialize", "send", "recv", "audio", "video", "consume:<producer>", "reset"
    // An entry stays in force until the test removes it, so each later call of that step fails
    // too.
    QHash<QString, QString> fail;  // step -> error text
    QStringList consumed;         // producer ids, in the order their consumers were made

    // Has to be set before the step is reached; a call that has already passed this point is not
    // stopped.
    void hold(const QString &step) { m_gates.insert(step, Completer<bool>()); }
    // Taking the gate out of the map means later calls of the step run straight through until
    // hold() is called again. Without a gate nothing happens.
    void open(const QString &step) {
        if (m_gates.contains(step)) m_gates.take(step).complete(true);
    }
    void openAll() {
        // keys() returns a copy, which is needed because open() removes entries during the loop.
        for (const QString &step : m_gates.keys()) open(step);
    }
    // True only once a call has arrived at the gate; hold() alone does not make it so.
    bool isHeld(const QString &step) const { return m_waiting.contains(step); }
    int count(const QString &step) const { return int(steps.count(step)); }

    QCoro::Task<> initialize(QString capabilities) override {
        const QString stepName = QStringLiteral("initialize");
        co_await step(stepName);
        // Set only after the step has passed, so loadedCapabilities() stays unchanged when
        // initialisation fails or is still held.
        m_capabilities = capabilities;
    }
    QJsonObject rtpCapabilities() const override { return QJsonObject{{"codecs", QJsonArray{}}}; }
    void setMediaConfig(MediaConfig config) override { mediaConfig = config; }
    // The handlers are stored after the step, so a failed or held "send" leaves producing without
    // a handler.
    QCoro::Task<> createSendTransport(SfuTransportParameters parameters, TransportConnectHandler onConnect,
                                      TransportProduceHandler onProduce) override {
        const QString stepName = QStringLiteral("send");
        co_await step(stepName);
        sendTransport = parameters;
        m_connect = std::move(onConnect);
        m_produce = std::move(onProduce);
    }
    QCoro::Task<> createRecvTransport(SfuTransportParameters parameters, TransportConnectHandler) override {
        const QString stepName = QStringLiteral("recv");
        co_await step(stepName);
        recvTransport = parameters;
    }
    QCoro::Task<> produceAudio() override {
        const QString stepName = QStringLiteral("audio");
        co_await step(stepName);
        // A copy, because dispose() clears m_produce and may run while the request below is still
        // waiting for its answer; the copy keeps the handler alive until then.
        TransportProduceHandler produce = m_produce;
        const QString kind = QStringLiteral("audio");
        const QJsonObject rtp{{QStringLiteral("codecs"), QJsonArray{}}};
        const QString id = co_await produce(kind, rtp, std::nullopt);
        m_audioProducer = id;
    }
    // Only records "camera"; `local` stays what the test made it.
    QCoro::Task<> startLocalVideo() override {
        const QString stepName = QStringLiteral("camera");
        co_await step(stepName);
    }
    QCoro::Task<> produceVideo(int) override {
        const QString stepName = QStringLiteral("video");
        co_await step(stepName);
        TransportProduceHandler produce = m_produce;
        const QString kind = QStringLiteral("video");
        const QJsonObject rtp{{QStringLiteral("codecs"), QJsonArray{}}};
        const QString id = co_await produce(kind, rtp, std::nullopt);
        m_videoProducer = id;
    }
    QCoro::Task<MediaStreamPtr> consume(QString, QString kind, QString, QString producerId, QString) override {
        const QString stepName = QStringLiteral("consume:") + producerId;
        co_await step(stepName);
        // Reached only when the step succeeds, so a held or failed consume shows up in `steps` but
        // not here. The stream and its single track both carry the producer's id.
        consumed.append(producerId);
        auto stream = std::make_shared<FakeStream>(producerId);
        stream->m_tracks.append(std::make_shared<FakeTrack>(producerId, kind));
        co_return MediaStreamPtr(stream);
    }
    // Records the switch and leaves the producer id in place, as muting does not end the producer.
    QCoro::Task<> toggleAudio(bool enabled) override {
        const QString stepName = enabled ? QStringLiteral("audio:on") : QStringLiteral("audio:off");
        co_await step(stepName);
    }
    QCoro::Task<> toggleVideo(bool enabled) override {
        const QString stepName = enabled ? QStringLiteral("video:on") : QStringLiteral("video:off");
        co_await step(stepName);
    }
    // Without a source the step is named just "screen:". The kind is "video" as for the camera, so
    // the appData is what tells the two apart in the produce request.
    QCoro::Task<> produceScreenShare(std::optional<QString> sourceId) override {
        const QString stepName = QStringLiteral("screen:") + sourceId.value_or(QString());
        co_await step(stepName);
        TransportProduceHandler produce = m_produce;
        const QString kind = QStringLiteral("video");
        const QJsonObject rtp{{QStringLiteral("codecs"), QJsonArray{}}};
        const std::optional<QJsonObject> appData = QJsonObject{{QStringLiteral("source"), QStringLiteral("screen")}};
        const QString id = co_await produce(kind, rtp, appData);
        m_screenProducer = id;
    }
    QCoro::Task<> stopScreenShare() override {
        const QString stepName = QStringLiteral("screen:off");
        co_await step(stepName);
        m_screenProducer.reset();
    }
    // Forgets the audio and video ids found in `ids` and returns their kinds, audio first. If only
    // the video producer's id is listed, the result is "video" and the audio id stays; ids that
    // match neither are ignored.
    QStringList closeProducersClosedByService(const QStringList &ids) override {
        QStringList kinds;
        if (m_audioProducer && ids.contains(*m_audioProducer)) {
            m_audioProducer.reset();
            kinds << QStringLiteral("audio");
        }
        if (m_videoProducer && ids.contains(*m_videoProducer)) {
            m_videoProducer.reset();
            kinds << QStringLiteral("video");
        }
        return kinds;
    }
    // Does not go through step(), so "reset" can be neither held nor made to fail. Producing again
    // needs a new createSendTransport.
    QCoro::Task<> dispose() override {
        steps.append(QStringLiteral("reset"));
        m_screenProducer.reset();
        m_audioProducer.reset();
        m_videoProducer.reset();
        m_produce = nullptr;
        co_return;
    }
    QCoro::Task<QList<MediaDeviceInfo>> getAudioInputDevices() override { co_return microphones; }
    QCoro::Task<QList<MediaDeviceInfo>> getAudioOutputDevices() override { co_return speakers; }
    QCoro::Task<QList<MediaDeviceInfo>> getVideoInputDevices() override { co_return cameras; }
    QCoro::Task<> ensureAudioPermission() override { co_return; }
    // Device "usb" is recorded as "mic:usb", or as "mic:usb:muted" when muted.
    QCoro::Task<> setAudioInputDevice(QString id, bool muted) override {
        const QString stepName = QStringLiteral("mic:") + id + (muted ? QStringLiteral(":muted") : QString());
        co_await step(stepName);
    }
    QCoro::Task<> setAudioOutputDevice(QString id) override {
        const QString stepName = QStringLiteral("speaker:") + id;
        co_await step(stepName);
    }
    QCoro::Task<> switchCamera() override { co_return; }
    QCoro::Task<> toggleSpeaker(bool) override { co_return; }
    void startAudioLevelMonitoring() override {}
    void stopAudioLevelMonitoring() override {}
    void startSpeakingDetection() override { speakingDetection = true; }
    void stopSpeakingDetection() override { speakingDetection = false; }
    MediaStreamPtr localStream() const override { return local; }
    MediaStreamPtr screenShareStream() const override { return nullptr; }
    std::optional<QString> audioProducerId() const override { return m_audioProducer; }
    std::optional<QString> videoProducerId() const override { return m_videoProducer; }
    std::optional<QString> screenShareProducerId() const override { return m_screenProducer; }
    MediaQualityLevel currentQualityLevel() const override { return MediaQualityLevel::medium; }
    QHash<QString, MediaQualityLevel> remoteQualityLevels() const override { return {}; }
    std::unique_ptr<VideoRenderer> createVideoRenderer() override {
        // The flag is copied into the renderer, so a later change does not reach renderers already
        // handed out.
        auto renderer = std::make_unique<FakeRenderer>();
        renderer->failInit = failRendererInit;
        return renderer;
    }
    // Renderers made from now on fail their initialisation.
    bool failRendererInit = false;

    MediaConfig mediaConfig;
    SfuTransportParameters sendTransport;
    SfuTransportParameters recvTransport;
    bool speakingDetection = false;
    QList<MediaDeviceInfo> microphones;
    QList<MediaDeviceInfo> speakers;
    QList<MediaDeviceInfo> cameras;
    // The local capture; none until a test gives one.
    MediaStreamPtr local;
    QString loadedCapabilities() const { return m_capabilities; }

private:
    QCoro::Task<> step(QString name) {
        steps.append(name);
        if (m_gates.contains(name)) {
            // Kept in a local because open() takes the gate out of the map while this call is
            // still waiting on it.
            const Completer<bool> gate = m_gates.value(name);
            m_waiting.insert(name);
            co_await gate.wait();
            m_waiting.remove(name);
        }
        // Looked up after the wait, so a test can hold a step, set its error text and then open it
        // to make it fail late.
        if (fail.contains(name)) throw std::runtime_error(fail.value(name).toStdString());
    }

    QHash<QString, Completer<bool>> m_gates;
    QSet<QString> m_waiting;
    QString m_capabilities;
    TransportConnectHandler m_connect;
    TransportProduceHandler m_produce;
    std::optional<QString> m_audioProducer;
    std::optional<QString> m_videoProducer;
    std::optional<QString> m_screenProducer;
};

} // namespace vintorra::testing
