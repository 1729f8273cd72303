/*
 * Replaces the capture side and the SFU side of a call with objects that hold plain state a test
 * can read and set. On the capture side FakeWebRtcEngine builds streams, tracks and renderers on
 * request and keeps the constraints it was given. On the SFU side a factory makes a device, the
 * device makes the transports, and a transport only stores produce and consume requests; nothing
 * comes back until the test calls deliverProducer or deliverConsumer, which run the callbacks
 * given when the transport was created. Public fail flags make single operations throw, and they
 * are read at the moment of the operation.
 */
#pragma once

#include "data/infrastructure/media/sfu_client.h"
#include "data/infrastructure/media/webrtc_engine.h"
#include "core/logging/logger_interface.h"

#include <QJsonArray>
#include <QStringList>
// After the Qt headers: moc cannot read the C++ library headers this pulls in when they come first.
#include "core/utils/completer.h"

#include <deque>
#include <functional>
#include <stdexcept>

namespace vintorra::testing {

// Stand-ins of the WebRTC engine and the SFU client, so the media engine's rules run without
// GStreamer: captures answer at once, on a held completion, or fail; transports record requests
// and hand producers and consumers over when the test says so.

class FakeTrack : public MediaStreamTrack {
    Q_OBJECT
public:
    FakeTrack(QString id, QString kind) : m_id(std::move(id)), m_kind(std::move(kind)) {}
    QString id() const override { return m_id; }
    QString kind() const override { return m_kind; }
    bool enabled() const override { return m_enabled; }
    void setEnabled(bool enabled) override { m_enabled = enabled; }
    bool muted() const override { return m_muted; }
    bool isStopped() const override { return m_stopped; }
    MediaTrackSettings settings() const override { return m_settings; }
    // The exception is kept in the task and reaches the caller at its co_await. A refused stop
    // leaves isStopped() false.
    QCoro::Task<> stop() override {
        if (failStop) throw std::runtime_error("stop refused");
        m_stopped = true;
        co_return;
    }
    // Public so that a test can change what settings() and muted() report; no method here changes
    // them.
    MediaTrackSettings m_settings;
    bool m_muted = false;
    bool failStop = false;

private:
    QString m_id;
    QString m_kind;
    bool m_enabled = true;
    bool m_stopped = false;
};

// Holds its tracks in a public list, which lets makeStream fill it without going through addTrack.
// With `dead` set, addTrack throws and leaves the list as it was, while removeTrack still works.
// dispose only sets a flag: the tracks stay in the list and are not stopped.
class FakeStream : public MediaStream {
    Q_OBJECT
public:
    explicit FakeStream(QString id) : m_id(std::move(id)) {}
    QString id() const override { return m_id; }
    QList<MediaTrackPtr> tracks() const override { return m_tracks; }
    QCoro::Task<> addTrack(MediaTrackPtr track) override {
        if (dead) throw std::runtime_error("stream is dead");
        m_tracks.append(track);
        co_return;
    }
    QCoro::Task<> removeTrack(MediaTrackPtr track) override {
        m_tracks.removeAll(track);
        co_return;
    }
    QCoro::Task<> dispose() override {
        disposed = true;
        co_return;
    }
    bool dead = false;
    bool disposed = false;
    QList<MediaTrackPtr> m_tracks;

private:
    QString m_id;
};

class FakeRenderer : public VideoRenderer {
    Q_OBJECT
public:
    // The call is counted before the wait, so initCount already includes an initialisation that is
    // still held. failInit is read after the wait, so a test can hold the renderer, decide on
    // failure and then complete the hold.
    QCoro::Task<> initialize() override {
        ++initCount;
        if (hold) co_await hold->wait();
        if (failInit) throw std::runtime_error("renderer init failed");
    }
    void setSource(MediaStreamPtr stream) override { m_source = std::move(stream); }
    MediaStreamPtr source() const override { return m_source; }
    QCoro::Task<> dispose() override {
        ++disposeCount;
        co_return;
    }
    std::optional<Completer<bool>> hold;
    bool failInit = false;
    int initCount = 0;
    int disposeCount = 0;
    MediaStreamPtr m_source;
};

class FakeWebRtcEngine : public WebRtcEngine {
    Q_OBJECT
public:
    // Each capture request: its constraints. Answered by `answer` (default: a stream with the asked kinds).
    QList<QJsonObject> userMediaRequests;
    // Takes over getUserMedia completely when set: it may wait, throw or return any stream.
    // lastStream is not updated in that case, so the test has to keep the stream itself.
    std::function<QCoro::Task<MediaStreamPtr>(QJsonObject)> answer;
    QList<MediaDeviceInfo> devices;
    QStringList selectedOutputs;
    int streamCounter = 0;
    int trackCounter = 0;
    std::shared_ptr<FakeStream> lastStream;
    QList<std::shared_ptr<FakeRenderer>> renderers;

    // Tracks share one counter across kinds, so ids are unique within the engine: a first call
    // with both kinds gives "stream-1" with "audio-1" and "video-2". Video tracks report 640 by
    // 360, audio tracks the default settings.
    std::shared_ptr<FakeStream> makeStream(bool audio, bool video) {
        auto stream = std::make_shared<FakeStream>(QStringLiteral("stream-%1").arg(++streamCounter));
        if (audio) stream->m_tracks.append(std::make_shared<FakeTrack>(QStringLiteral("audio-%1").arg(++trackCounter), "audio"));
        if (video) {
            auto track = std::make_shared<FakeTrack>(QStringLiteral("video-%1").arg(++trackCounter), "video");
            track->m_settings.width = 640;
            track->m_settings.height = 360;
            stream->m_tracks.append(track);
        }
        return stream;
    }

    // The request is recorded before anything can fail or wait. A kind counts as asked for when
    // its key is present and not false, so {"audio": true, "video": false} gives one audio track,
    // and an object of detailed constraints counts as a yes. With neither kind the answer is a
    // stream without tracks.
    QCoro::Task<MediaStreamPtr> getUserMedia(QJsonObject constraints) override {
        userMediaRequests.append(constraints);
        if (answer) co_return co_await answer(constraints);
        const QJsonValue audio = constraints.value("audio");
        const QJsonValue video = constraints.value("video");
        lastStream = makeStream(!audio.isUndefined() && audio != QJsonValue(false), !video.isUndefined() && video != QJsonValue(false));
        co_return MediaStreamPtr(lastStream);  // a copy: `co_return member;` would move it out
    }
    // Each screen capture request, and the stream it answered with.
    QList<QJsonObject> displayMediaRequests;
    std::shared_ptr<FakeStream> lastDisplayStream;
    // Gives one video track and no audio whatever the constraints say, and does not consult
    // `answer`.
    QCoro::Task<MediaStreamPtr> getDisplayMedia(QJsonObject constraints) override {
        displayMediaRequests.append(constraints);
        lastDisplayStream = makeStream(false, true);
        co_return MediaStreamPtr(lastDisplayStream);
    }
    QCoro::Task<QList<MediaDeviceInfo>> enumerateDevices() override { co_return QList<MediaDeviceInfo>(devices); }
    // The stream starts empty under the caller's id; it does not become lastStream and leaves
    // streamCounter alone.
    QCoro::Task<MediaStreamPtr> createLocalMediaStream(QString id) override { co_return std::make_shared<FakeStream>(id); }
    QCoro::Task<> selectAudioOutput(QString deviceId) override {
        selectedOutputs.append(deviceId);
        co_return;
    }
    QCoro::Task<> switchCamera(MediaTrackPtr) override { co_return; }
    QCoro::Task<> setSpeakerphoneOn(bool) override { co_return; }
    // Ownership goes to the caller, so the hold is kept here as well for the test to complete.
    // rendererHolds gets one entry per renderer in order of creation, an empty one when
    // holdRenderers was off; switching the flag later does not affect renderers already made.
    std::unique_ptr<VideoRenderer> createVideoRenderer() override {
        auto renderer = std::make_unique<FakeRenderer>();
        if (holdRenderers) renderer->hold = Completer<bool>();
        rendererHolds.append(renderer->hold);
        return renderer;
    }
    QString osName() const override { return QStringLiteral("linux"); }
    QString osVersion() const override { return QStringLiteral("test"); }
    void announceDeviceChange() { Q_EMIT deviceChange(); }
    bool holdRenderers = false;
    QList<std::optional<Completer<bool>>> rendererHolds;
};

// Starts out paused, unlike FakeConsumer, so a test can tell whether resume() was called. close()
// only sets the flag and leaves the track running.
class FakeProducer : public SfuProducer {
    Q_OBJECT
public:
    FakeProducer(QString id, QString kind, MediaTrackPtr track, QJsonObject appData)
        : m_id(std::move(id)), m_kind(std::move(kind)), m_track(std::move(track)), m_appData(std::move(appData)) {}
    QString id() const override { return m_id; }
    QString kind() const override { return m_kind; }
    MediaTrackPtr track() const override { return m_track; }
    QJsonObject appData() const override { return m_appData; }
    bool paused() const override { return m_paused; }
    bool closed() const override { return m_closed; }
    void pause() override { m_paused = true; }
    void resume() override { m_paused = false; }
    void close() override { m_closed = true; }
    // On refusal the previous track stays in place, since the exception comes before the
    // assignment.
    QCoro::Task<> replaceTrack(MediaTrackPtr track) override {
        if (failReplace) throw std::runtime_error("replace refused");
        m_track = std::move(track);
        co_return;
    }
    // Calls are counted even when they fail, so a test can see that polling went on after an
    // error.
    QCoro::Task<QList<SfuStatsReport>> getStats() override {
        ++statsCalls;
        if (failStats) throw std::runtime_error("no stats");
        co_return QList<SfuStatsReport>(stats);
    }
    QList<SfuStatsReport> stats;
    bool failStats = false;
    bool failReplace = false;
    int statsCalls = 0;
    bool m_paused = true;

private:
    QString m_id;
    QString m_kind;
    MediaTrackPtr m_track;
    QJsonObject m_appData;
    bool m_closed = false;
};

class FakeConsumer : public SfuConsumer {
    Q_OBJECT
public:
    // m_track is built from the members, not the moved-from parameters, and therefore has to stay
    // declared after m_id and m_kind. A consumer "c1" gets a track "remote-c1" of the same kind.
    FakeConsumer(QString id, QString producerId, QString peerId, QString kind)
        : m_id(std::move(id)), m_producerId(std::move(producerId)), m_peerId(std::move(peerId)), m_kind(std::move(kind)),
          m_track(std::make_shared<FakeTrack>(QStringLiteral("remote-") + m_id, m_kind)) {}
    QString id() const override { return m_id; }
    QString producerId() const override { return m_producerId; }
    QString peerId() const override { return m_peerId; }
    QString kind() const override { return m_kind; }
    MediaTrackPtr track() const override { return m_track; }
    bool paused() const override { return m_paused; }
    bool closed() const override { return m_closed; }
    void pause() override { m_paused = true; }
    void resume() override { m_paused = false; }
    void close() override { m_closed = true; }
    QCoro::Task<QList<SfuStatsReport>> getStats() override {
        ++statsCalls;
        co_return QList<SfuStatsReport>(stats);
    }
    QList<SfuStatsReport> stats;
    int statsCalls = 0;
    bool m_paused = false;
    bool m_closed = false;

private:
    QString m_id;
    QString m_producerId;
    QString m_peerId;
    QString m_kind;
    MediaTrackPtr m_track;
};

// Stores requests in the order they arrive and never removes them, so a test can check them after
// delivery or deliver one twice. `state` changes only when the test sets it, and setting it does
// not call any handler in `events`.
class FakeTransport : public SfuTransport {
    Q_OBJECT
public:
    FakeTransport(QString id, SfuTransportEvents events) : events(std::move(events)), m_id(std::move(id)) {}
    QString id() const override { return m_id; }
    QString connectionState() const override { return state; }
    void produce(SfuProduceRequest request) override { produceRequests.append(request); }
    void consume(SfuConsumeRequest request) override { consumeRequests.append(request); }
    // Marked closed before the throw, so a test can see the attempt even when it is refused.
    void close() override {
        closed = true;
        if (failClose) throw std::runtime_error("close refused");
    }
    QString state = QStringLiteral("new");
    SfuTransportEvents events;
    // The device sets producerCallback on send transports and consumerCallback on receive
    // transports, never both. Delivering the other type calls an empty std::function, which throws
    // std::bad_function_call.
    std::function<void(SfuProducerPtr)> producerCallback;
    std::function<void(SfuConsumerPtr)> consumerCallback;
    QList<SfuProduceRequest> produceRequests;
    QList<SfuConsumeRequest> consumeRequests;
    bool closed = false;
    bool failClose = false;

    // Delivers a producer for a produce request (the last one by default).
    std::shared_ptr<FakeProducer> deliverProducer(const QString &id, qsizetype index = -1) {
        // A negative index means the newest request; with three stored, -1 picks index 2 and 0
        // picks the oldest. At least one request must be stored. The producer takes kind and track
        // from the request, and an empty object when it carries no appData.
        const SfuProduceRequest &request = produceRequests.at(index < 0 ? produceRequests.size() - 1 : index);
        auto producer = std::make_shared<FakeProducer>(id, request.track->kind(), request.track, request.appData.value_or(QJsonObject{}));
        producerCallback(producer);
        return producer;
    }
    // Answers the newest consume request, which must exist, with the ids and kind it asked for.
    // The paused state is set before the callback, so the receiver sees it from the start.
    std::shared_ptr<FakeConsumer> deliverConsumer(bool paused = false) {
        const SfuConsumeRequest &request = consumeRequests.last();
        auto consumer = std::make_shared<FakeConsumer>(request.id, request.producerId, request.peerId, request.kind);
        consumer->m_paused = paused;
        consumerCallback(consumer);
        return consumer;
    }

private:
    QString m_id;
};

class FakeDevice : public SfuDevice {
    Q_OBJECT
public:
    // A failed load changes nothing: loaded() stays as it was and loadedWith keeps its former
    // value.
    QCoro::Task<> load(QJsonObject capabilities) override {
        if (failLoad) throw std::runtime_error("bad capabilities");
        loadedWith = capabilities;
        m_loaded = true;
        co_return;
    }
    bool loaded() const override { return m_loaded; }
    QJsonObject rtpCapabilities() const override { return QJsonObject{{"codecs", QJsonArray{}}}; }
    // `send` points to the newest send transport; an earlier one lives on only while someone else
    // holds it. The test uses this pointer to reach the callbacks and stored requests. The device
    // does not check that load() came first.
    SfuTransportPtr createSendTransport(SfuTransportOptions options, SfuTransportEvents events,
                                        std::function<void(SfuProducerPtr)> producerCallback) override {
        send = std::make_shared<FakeTransport>(options.id, std::move(events));
        send->producerCallback = std::move(producerCallback);
        sendOptions = options;
        return send;
    }
    SfuTransportPtr createRecvTransport(SfuTransportOptions options, SfuTransportEvents events,
                                        std::function<void(SfuConsumerPtr)> consumerCallback) override {
        recv = std::make_shared<FakeTransport>(options.id, std::move(events));
        recv->consumerCallback = std::move(consumerCallback);
        return recv;
    }
    bool failLoad = false;
    bool m_loaded = false;
    QJsonObject loadedWith;
    SfuTransportOptions sendOptions;
    std::shared_ptr<FakeTransport> send;
    std::shared_ptr<FakeTransport> recv;
};

class FakeDeviceFactory : public SfuDeviceFactory {
public:
    // failLoad is copied into the device here, so it has to be set before the engine asks for one.
    // To change a device already made, set the flag on `last`.
    std::shared_ptr<SfuDevice> createDevice() override {
        last = std::make_shared<FakeDevice>();
        last->failLoad = failLoad;
        return last;
    }
    bool failLoad = false;
    std::shared_ptr<FakeDevice> last;
};

// Every line the engine logs, with its level.
class RecordingLogger : public LoggerInterface {
public:
    void logDebug(const QString &message) const override { lines.append("D " + message); }
    void logInfo(const QString &message) const override { lines.append("I " + message); }
    void logErrorMessage(const QString &message) const override { lines.append("E " + message); }
    // The match is case-sensitive and covers the level prefix too, so "E close" finds an error
    // whose text begins with "close".
    bool has(const QString &fragment) const {
        for (const QString &line : lines)
            if (line.contains(fragment)) return true;
        return false;
    }
    // Counts lines, not occurrences: a line that contains the fragment twice adds 1.
    int count(const QString &fragment) const {
        int n = 0;
        for (const QString &line : lines) n += line.contains(fragment) ? 1 : 0;
        return n;
    }
    // Mutable because the logging methods of the interface are const.
    mutable QStringList lines;
};

} // namespace vintorra::testing
