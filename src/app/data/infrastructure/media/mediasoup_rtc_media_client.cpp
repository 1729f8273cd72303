/*
 * Runs the media side of a call on a mediasoup device: it loads the device, creates one transport
 * per direction, sends microphone, camera and screen, and receives remote tracks. The order is
 * initialize, then transports, then produce or consume. A transport answers through callbacks, so
 * each request first stores a completer in a shared table and waits on it; the callback, a
 * refusal, the time-out or dispose() settles it. Tracks come from one shared local stream, except
 * the screen, which has its own. Coroutines hold a guarded pointer, since the client may vanish
 * while they wait.
 */
#include "data/infrastructure/media/mediasoup_rtc_media_client.h"

#include "core/utils/json_reader.h"
#include "core/utils/task.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>

namespace vintorra {

namespace {

QString clientFlag(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }
QString compact(const QJsonObject &object) { return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)); }
QString compact(const QJsonArray &array) { return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)); }
QString optionalText(const std::optional<int> &value) { return value ? QString::number(*value) : QStringLiteral("null"); }

// Valid JSON of another kind is refused like broken text: "[1]" parses, yet it is not an object,
// so this throws, and the appended parser text then reports no error.
QJsonObject decodeObject(const QString &text, const char *what) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (!doc.isObject())
        throw MediaEngineError(QStringLiteral("%1 is not a JSON object: %2").arg(QString::fromLatin1(what), error.errorString()));
    return doc.object();
}

QJsonArray decodeArray(const QString &text, const char *what) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (!doc.isArray())
        throw MediaEngineError(QStringLiteral("%1 is not a JSON list: %2").arg(QString::fromLatin1(what), error.errorString()));
    return doc.array();
}

// Shared by both capture paths of produceAudio(), so a microphone gets the same processing whether
// it starts the local stream or joins an existing one.
const QJsonObject kMicrophoneProcessing{{QStringLiteral("echoCancellation"), true},
                                        {QStringLiteral("noiseSuppression"), true},
                                        {QStringLiteral("autoGainControl"), true}};

// Waits for the transport's callback at most `limit`. The time-out settles the completer itself, so
// nothing stays suspended on a callback that never comes.
template <typename T>
QCoro::Task<T> awaitCallback(Clock &clock, Millis limit, Completer<T> completer, QString timeoutText) {
    // The timer is a named local, so it stays in the coroutine frame until the wait ends. Its
    // callback holds a copy of the completer; this relies on copies sharing one state, because
    // failing the copy must wake the wait below.
    const DeferredTimer timer = clock.startTimer(limit, false, nullptr, [completer, timeoutText]() mutable {
        completer.failWith(MediaEngineError(timeoutText));
    });
    co_return co_await completer.wait();
}

// Ends whatever still waits on a dropped callback.
template <typename T>
void failAll(QHash<QString, Completer<T>> pending, const QString &why) {
    // The table comes in by value, so the loop runs on its own copy and a waiter that wakes up
    // cannot change what is being iterated.
    for (Completer<T> &completer : pending) completer.failWith(MediaEngineError(why));
}

} // namespace

MediasoupRtcMediaClient::MediasoupRtcMediaClient(const LoggerInterface &logger, Clock &clock, WebRtcEngine &engine,
                                                 SfuDeviceFactory &devices, QObject *parent)
    : MediasoupStats(logger, clock, engine, devices, parent) {}

// Does no closing of its own: stopping tracks and closing transports happens in dispose(), a
// coroutine that a destructor could not await.
MediasoupRtcMediaClient::~MediasoupRtcMediaClient() = default;

QCoro::Task<> MediasoupRtcMediaClient::initialize(QString routerRtpCapabilities) {
    m_device = m_deviceFactory.createDevice();
    // This second reference keeps the device alive while it loads, even if dispose() resets the
    // member in the meantime.
    const std::shared_ptr<SfuDevice> device = m_device;
    try {
        const QJsonObject capabilities = decodeObject(routerRtpCapabilities, "rtp capabilities");
        co_await device->load(capabilities);
    } catch (...) {
        error(QStringLiteral("Failed to initialize mediasoup device: ") + currentErrorText(std::current_exception()));
        throw;
    }
}

// Tells two early states apart: without a device the result is an empty object, while a device
// that exists but has not finished loading throws.
QJsonObject MediasoupRtcMediaClient::rtpCapabilities() const {
    if (!m_device) return {};
    if (!m_device->loaded()) throw MediaEngineError(QStringLiteral("not loaded"));
    return m_device->rtpCapabilities();
}

// Goes back to medium whatever the level was. Capture and production read their presets when they
// start, so tracks and producers that already exist keep their settings, and the quality callback
// is not called.
void MediasoupRtcMediaClient::setMediaConfig(MediaConfig config) {
    m_mediaConfig = std::move(config);
    m_currentQualityLevel = MediaQualityLevel::medium;
    info(QStringLiteral("MediaConfig set, starting with quality: medium"));
}

// Decodes the text fields before a transport is requested, so malformed parameters throw and leave
// the transport members untouched.
SfuTransportOptions MediasoupRtcMediaClient::transportOptions(const SfuTransportParameters &p) {
    return {p.id, decodeObject(p.iceParameters, "ice parameters"), decodeArray(p.iceCandidates, "ice candidates"),
            decodeObject(p.dtlsParameters, "dtls parameters")};
}

// Camera and screen both have the kind "video", so the kind alone cannot tell whose completer is
// meant. With source "screen" and a screen request pending the key is "screen"; with source
// "camera" it is "video". Microphone requests carry no source and get "audio". The produce
// callback and the refusal path must both use this mapping, or they would settle the wrong waiter.
QString MediasoupRtcMediaClient::pendingKeyFor(const QString &kind, const QJsonObject &appData) const {
    if (appData.value(QLatin1StringView("source")) == QJsonValue(QStringLiteral("screen")) &&
        m_pendingProducers.contains(QStringLiteral("screen")))
        return QStringLiteral("screen");
    return kind;
}

// Builds the callbacks a transport calls during its life. They capture a guarded pointer and not
// this, because the transport may still call them after the client is destroyed. The connect
// handler itself runs even then; only the logging is skipped.
SfuTransportEvents MediasoupRtcMediaClient::transportEvents(const QString &name, TransportConnectHandler onConnect,
                                                            TransportProduceHandler onProduce) {
    QPointer<MediasoupRtcMediaClient> self(this);
    // The name selects the log text and also whether connect steps are logged, so it must be
    // exactly "Recv" for the receiving side.
    const bool isRecv = name == QLatin1StringView("Recv");
    SfuTransportEvents events;
    events.connect = [self, onConnect, isRecv](QJsonObject dtls, std::function<void()> done,
                                               std::function<void(QString)> failed) {
        if (isRecv && self) self->info(QStringLiteral("Recv transport connect event triggered"));
        // A coroutine lambda without captures, which gets everything as parameters. Parameters are
        // copied into the coroutine frame, whereas captures live in the lambda object, and that is
        // gone when the callback returns while the coroutine may still be suspended.
        auto run = [](QPointer<MediasoupRtcMediaClient> self, TransportConnectHandler handler, QJsonObject dtls,
                      std::function<void()> done, std::function<void(QString)> failed, bool isRecv) -> QCoro::Task<> {
            try {
                co_await handler(dtls);
                done();
                if (isRecv && self) self->info(QStringLiteral("Recv transport connected successfully"));
            } catch (...) {
                const QString text = currentErrorText(std::current_exception());
                if (isRecv && self) self->error(QStringLiteral("Recv transport connect failed: ") + text);
                // The transport takes a failure as text, so the exception ends here and is not
                // thrown further.
                failed(text);
            }
        };
        spawn(run(self, onConnect, dtls, done, failed, isRecv), "transport connect");
    };
    // The receiving side passes an empty handler, which leaves the produce event unset.
    if (onProduce) {
        events.produce = [self, onProduce](QString kind, QJsonObject rtp, QJsonObject appData,
                                           std::function<void(QString)> done, std::function<void(QString)> failed) {
            auto run = [](QPointer<MediasoupRtcMediaClient> self, TransportProduceHandler handler, QString kind,
                          QJsonObject rtp, QJsonObject appData, std::function<void(QString)> done,
                          std::function<void(QString)> failed) -> QCoro::Task<> {
                // The refusal is carried out of the handler so that done() runs outside the try
                // block: an error thrown by done() is not mistaken for a refusal by the service.
                std::exception_ptr refusal;
                QString id;
                try {
                    // Named first: GCC 12 destroys the temporary of a conditional inside a co_await twice,
                    // which took the application data's last reference from under the producer.
                    std::optional<QJsonObject> data;
                    // Empty application data is passed to the handler as "no value" and not as an
                    // empty object.
                    if (!appData.isEmpty()) data = appData;
                    id = co_await handler(kind, rtp, data);
                } catch (...) {
                    refusal = std::current_exception();
                }
                if (!refusal) {
                    done(id);
                    co_return;
                }
                if (self) {
                    // Fails the waiting produce call at once with the original exception, which it
                    // would otherwise learn of only as a time-out.
                    const QString key = self->pendingKeyFor(kind, appData);
                    // take() removes the entry before the waiter is woken, so the waiter finds its
                    // key free. The completer may already be settled by the time-out, hence the
                    // check. Without an entry take() yields a fresh completer that nobody waits
                    // on.
                    if (auto pending = self->m_pendingProducers.take(key); !pending.isCompleted())
                        pending.fail(refusal);
                }
                failed(currentErrorText(refusal));
            };
            spawn(run(self, onProduce, kind, rtp, appData, done, failed), "transport produce");
        };
    }
    events.connectionStateChange = [self, name](QString state) {
        if (!self) return;
        self->info(QStringLiteral("🚀 %1 transport connection state: %2").arg(name, state));
        // Only "failed" is reported to the owner; every other state, such as "disconnected", is
        // just logged.
        if (state == QLatin1StringView("failed")) {
            self->error(QStringLiteral("❌ %1 transport FAILED. ICE restart or reconnect needed.").arg(name));
            if (self->onTransportFailed) self->onTransportFailed();
        }
    };
    events.iceGatheringStateChange = [self, name](QString state) {
        if (self) self->info(QStringLiteral("📡 %1 transport ICE gathering state: %2").arg(name, state));
    };
    return events;
}

// Nothing is awaited here; the method is a coroutine only in form. The transport connects later,
// through the connect handler. A missing device or malformed parameters throw before
// m_sendTransport is assigned.
QCoro::Task<> MediasoupRtcMediaClient::createSendTransport(SfuTransportParameters parameters,
                                                           TransportConnectHandler onConnect,
                                                           TransportProduceHandler onProduce) {
    if (!m_device) throw MediaEngineError(QStringLiteral("Device not initialized"));
    const SfuTransportOptions options = transportOptions(parameters);
    info(QStringLiteral("📡 Send transport ICE candidates (%1):").arg(options.iceCandidates.size()));
    QPointer<MediasoupRtcMediaClient> self(this);
    m_sendTransport = m_device->createSendTransport(
        options, transportEvents(QStringLiteral("Send"), std::move(onConnect), std::move(onProduce)),
        [self](SfuProducerPtr producer) {
            if (!self) return;
            self->info(QStringLiteral("producerCallback triggered: kind=%1, id=%2, appData=%3")
                           .arg(producer->kind(), producer->id(), compact(producer->appData())));
            // The producer's id is new to the waiting call, so the waiter is found by kind and
            // source instead.
            const QString key = self->pendingKeyFor(producer->kind(), producer->appData());
            auto pending = self->m_pendingProducers.constFind(key);
            if (pending != self->m_pendingProducers.constEnd()) {
                // Copied out of the table first: completing it can resume the waiting coroutine at
                // once, and that coroutine removes the entry the iterator points to.
                Completer<SfuProducerPtr> completer = *pending;
                completer.complete(producer);
            }
        });
    co_return;
}

// The counterpart for receiving. It has no produce handler, and its callback delivers consumers
// instead of producers.
QCoro::Task<> MediasoupRtcMediaClient::createRecvTransport(SfuTransportParameters parameters,
                                                           TransportConnectHandler onConnect) {
    if (!m_device) throw MediaEngineError(QStringLiteral("Device not initialized"));
    info(QStringLiteral("Creating recv transport: id=") + parameters.id);
    const SfuTransportOptions options = transportOptions(parameters);
    info(QStringLiteral("📡 Recv transport ICE candidates (%1):").arg(options.iceCandidates.size()));
    QPointer<MediasoupRtcMediaClient> self(this);
    m_recvTransport = m_device->createRecvTransport(
        options, transportEvents(QStringLiteral("Recv"), std::move(onConnect), {}), [self](SfuConsumerPtr consumer) {
            if (!self) return;
            self->info(QStringLiteral("consumerCallback triggered: id=") + consumer->id());
            // The consumer id is known before the request is made, so it serves as the key and
            // several consumers can be pending side by side, one entry for each id.
            auto pending = self->m_pendingConsumers.constFind(consumer->id());
            if (pending != self->m_pendingConsumers.constEnd()) {
                // Copied before completing, for the same reason as with producers: the resumed
                // waiter erases its entry.
                Completer<SfuConsumerPtr> completer = *pending;
                completer.complete(consumer);
            }
        });
    info(QStringLiteral("Recv transport created successfully"));
    co_return;
}

// Needs a local stream; the callers come here only after finding one. If the stream refuses the
// track, the whole capture takes its place, so on a normal return the local stream holds the new
// track either way.
QCoro::Task<> MediasoupRtcMediaClient::addToLocalStream(MediaStreamPtr captured, MediaTrackPtr track) {
    QPointer<MediasoupRtcMediaClient> self(this);
    std::optional<QString> refused;
    try {
        co_await m_localStream->addTrack(track);
    } catch (...) {
        // A handler cannot contain co_await, so the text is kept and the replacement starts after
        // the try block.
        refused = currentErrorText(std::current_exception());
    }
    if (!self) co_return;
    if (refused) co_await replaceDeadStream(captured, *refused);
}

QCoro::Task<> MediasoupRtcMediaClient::replaceDeadStream(MediaStreamPtr fresh, QString reason) {
    error(QStringLiteral("Native stream dead, replacing with fresh stream: ") + reason);
    // The dead stream's tracks would keep their devices captured; nothing references them after this.
    const MediaStreamPtr dead = std::exchange(m_localStream, fresh);
    if (!dead) co_return;
    // Held in a local: GCC 12 loses a range-for's temporary across a co_await in the loop.
    const QList<MediaTrackPtr> deadTracks = dead->tracks();
    for (const MediaTrackPtr &track : deadTracks) {
        // A track that also belongs to the fresh stream must keep running. Example: the dead
        // stream holds V and the fresh one A, so V is stopped; had both held A, it would be
        // skipped.
        bool inFresh = false;
        for (const MediaTrackPtr &kept : fresh->tracks()) inFresh = inFresh || kept == track;
        if (inFresh) continue;
        // Caught for each track, so one that fails to stop does not keep the others captured.
        try {
            co_await track->stop();
        } catch (...) {
            error(QStringLiteral("Error stopping track of dead stream: ") + currentErrorText(std::current_exception()));
        }
    }
}

// Settings the track does not report are printed as "null", which keeps them distinct from a real
// 0.
void MediasoupRtcMediaClient::logVideoTrack(const MediaTrackPtr &track, const QString &prefix) {
    const MediaTrackSettings s = track->settings();
    info(QStringLiteral("%1 track settings: width=%2, height=%3, facingMode=%4")
             .arg(prefix, optionalText(s.width), optionalText(s.height), s.facingMode));
    debugPrint(QStringLiteral("[VIDEO_DIAG] PRODUCER_TRACK | width=%1 | height=%2 | rotation=%3 | facingMode=%4 | os=%5 | osVer=%6")
                   .arg(optionalText(s.width), optionalText(s.height), optionalText(s.rotation), s.facingMode,
                        m_engine.osName(), m_engine.osVersion()));
}

// The caller must have stored the completer under this key before asking the transport to produce.
// For an unknown key value() returns a fresh completer that no callback reaches, and the wait
// could end only by time-out. The entry stays in the table; removing it is left to the caller, on
// success and on failure.
QCoro::Task<SfuProducerPtr> MediasoupRtcMediaClient::awaitProducer(QString key, QString timeoutText) {
    const Completer<SfuProducerPtr> completer = m_pendingProducers.value(key);
    co_return co_await awaitCallback(m_clock, kProduceTimeout, completer, timeoutText);
}

// Common last step for microphone and camera, called once the producer is stored in its member.
// Freeing the key marks the request as finished; from then on the stored producer is what turns
// away repeated calls.
void MediasoupRtcMediaClient::startProducer(const QString &key, const QString &label, const SfuProducerPtr &producer,
                                            const MediaTrackPtr &track) {
    m_pendingProducers.remove(key);
    producer->resume();
    info(label + QStringLiteral(" producer created: ") + producer->id());
    // The log prefers the track the producer reports and falls back to the one that was handed in.
    const MediaTrackPtr sent = producer->track() ? producer->track() : track;
    info(QStringLiteral("%1 producer track: id=%2, enabled=%3, muted=%4")
             .arg(label, sent->id(), clientFlag(sent->enabled()), clientFlag(sent->muted())));
    startProducerStatsMonitoring(producer);
}

// Sends the microphone, using the first source that applies: an audio track already in the local
// stream, a new one added to that stream, or a new capture that becomes the stream. A call with a
// producer present or a request pending returns normally without a second one. Failures are logged
// and thrown again.
QCoro::Task<> MediasoupRtcMediaClient::produceAudio() {
    if (!m_sendTransport) throw MediaEngineError(QStringLiteral("Send transport not created"));
    if (m_audioProducer) {
        info(QStringLiteral("Audio producer already exists (id=%1), skipping produceAudio()").arg(m_audioProducer->id()));
        co_return;
    }
    const QString key = QStringLiteral("audio");
    if (m_pendingProducers.contains(key)) {
        info(QStringLiteral("Audio production already in progress, skipping duplicate produceAudio()"));
        co_return;
    }
    QPointer<MediasoupRtcMediaClient> self(this);
    try {
        if (!m_localStream) {
            info(QStringLiteral("Requesting audio stream..."));
            // Built before the co_await: GCC 12 miscompiles a braced literal inside one.
            const QJsonObject constraints{{QStringLiteral("audio"), kMicrophoneProcessing}, {QStringLiteral("video"), false}};
            const QString label = QStringLiteral("produceAudio.getUserMedia");
            const MediaStreamPtr stream = co_await requestUserMedia(constraints, label);
            if (!self) co_return;
            // Stored only after the check of self, since the client may have been destroyed while
            // the user was answering the permission prompt.
            m_localStream = stream;
            info(QStringLiteral("getUserMedia audio success: streamId=") + stream->id());
            for (const MediaTrackPtr &track : stream->audioTracks())
                info(QStringLiteral("Audio track from getUserMedia: id=%1, enabled=%2, muted=%3")
                         .arg(track->id(), clientFlag(track->enabled()), clientFlag(track->muted())));
        } else if (m_localStream->audioTracks().isEmpty()) {
            info(QStringLiteral("Adding audio track to existing stream..."));
            const QJsonObject constraints{{QStringLiteral("audio"), kMicrophoneProcessing}};
            const QString label = QStringLiteral("produceAudio.addTrack.getUserMedia");
            const MediaStreamPtr stream = co_await requestUserMedia(constraints, label);
            if (!self) co_return;
            const MediaTrackPtr track = firstTrack(stream, QStringLiteral("audio"));
            if (!track) throw MediaEngineError(QStringLiteral("No audio track in the capture"));
            info(QStringLiteral("New audio track obtained: id=%1, enabled=%2, muted=%3")
                     .arg(track->id(), clientFlag(track->enabled()), clientFlag(track->muted())));
            co_await addToLocalStream(stream, track);
            if (!self) co_return;
        }
        // Looked up again and not carried over from the branches, because the stream may have been
        // replaced on the way, and because a stream that already had audio went through neither
        // branch.
        const MediaTrackPtr track = firstTrack(m_localStream, QStringLiteral("audio"));
        if (!track) throw MediaEngineError(QStringLiteral("No audio track to produce"));
        // A reused track may have been disabled by an earlier toggleAudio(false).
        track->setEnabled(true);
        info(QStringLiteral("Producing audio track: ") + track->id());
        // Stored before produce(), so the callback finds its waiter however early it arrives.
        m_pendingProducers.insert(key, Completer<SfuProducerPtr>());
        // Read once, at this moment. A later change of quality level does not reach the codec
        // options of this producer from here.
        const AudioQualityPreset preset = m_mediaConfig.audioPreset(m_currentQualityLevel);
        info(QStringLiteral("Audio quality preset: %1 (%2bps, stereo=%3)")
                 .arg(mediaQualityLevelName(m_currentQualityLevel))
                 .arg(preset.maxBitrate)
                 .arg(clientFlag(preset.stereo)));
        // Stereo is passed as the number 1 or 0, the form of an Opus format parameter, and the bit
        // rate is in bits per second. No application data is given, so the callback resolves to
        // the key "audio".
        m_sendTransport->produce(SfuProduceRequest{QStringLiteral("mic"), m_localStream, track,
                                                   QJsonObject{{QStringLiteral("opusStereo"), preset.stereo ? 1 : 0},
                                                               {QStringLiteral("opusMaxAverageBitrate"), preset.maxBitrate}},
                                                   std::nullopt});
        info(QStringLiteral("Audio produce initiated. Track settings: ") + compact(track->settings().toJson()));
        const SfuProducerPtr producer = co_await awaitProducer(key, QStringLiteral("Audio produce timeout"));
        if (!self) co_return;
        // Set only after the producer has arrived, so other methods see either no producer or a
        // finished one.
        m_audioProducer = producer;
        startProducer(key, QStringLiteral("Audio"), producer, track);
    } catch (...) {
        // Saved before anything else, so it can be thrown again whether or not the client still
        // exists. Removing the key lets a later call try again.
        const std::exception_ptr failure = std::current_exception();
        if (self) {
            m_pendingProducers.remove(key);
            error(QStringLiteral("Failed to produce audio: ") + currentErrorText(failure));
        }
        std::rethrow_exception(failure);
    }
}

// Opens the camera for the preview without sending anything; produceVideo() does the sending. An
// existing video track is kept as it is, even if the quality level has changed since it was
// opened.
QCoro::Task<> MediasoupRtcMediaClient::startLocalVideo() {
    if (firstTrack(m_localStream, QStringLiteral("video"))) {
        info(QStringLiteral("Local video stream already exists, skipping startLocalVideo()"));
        co_return;
    }
    QPointer<MediasoupRtcMediaClient> self(this);
    try {
        const VideoQualityPreset preset = m_mediaConfig.videoPreset(m_currentQualityLevel);
        // The low level halves the frame rate as well as using its own preset: 15 frames per
        // second there, 30 at every other level.
        const int frameRate = m_currentQualityLevel == MediaQualityLevel::low ? 15 : 30;
        info(QStringLiteral("Video quality preset: %1 (%2x%3, %4bps, %5fps)")
                 .arg(mediaQualityLevelName(m_currentQualityLevel))
                 .arg(preset.width)
                 .arg(preset.height)
                 .arg(preset.maxBitrate)
                 .arg(frameRate));
        // Size and frame rate are given as minimums, so the engine may open the camera with larger
        // values; the log of the track's settings shows what was obtained. The front camera is
        // requested.
        const QJsonObject camera{{QStringLiteral("mandatory"), QJsonObject{{QStringLiteral("minWidth"), preset.width},
                                                                          {QStringLiteral("minHeight"), preset.height},
                                                                          {QStringLiteral("minFrameRate"), frameRate}}},
                                 {QStringLiteral("facingMode"), QStringLiteral("user")},
                                 {QStringLiteral("optional"), QJsonArray()}};
        // With no local stream the capture becomes the stream. Otherwise, for example during an
        // audio call, only a camera track is captured and joined to the stream, so the microphone
        // track stays in use.
        if (!m_localStream) {
            const QJsonObject constraints{{QStringLiteral("audio"), false}, {QStringLiteral("video"), camera}};
            const QString label = QStringLiteral("startLocalVideo.getUserMedia");
            const MediaStreamPtr stream = co_await requestUserMedia(constraints, label);
            if (!self) co_return;
            m_localStream = stream;
            info(QStringLiteral("getUserMedia video success: streamId=") + stream->id());
            for (const MediaTrackPtr &track : stream->videoTracks()) {
                info(QStringLiteral("Video track from getUserMedia: id=%1, enabled=%2, muted=%3")
                         .arg(track->id(), clientFlag(track->enabled()), clientFlag(track->muted())));
                logVideoTrack(track, QStringLiteral("Video"));
            }
        } else {
            const QJsonObject constraints{{QStringLiteral("video"), camera}};
            const QString label = QStringLiteral("startLocalVideo.addTrack.getUserMedia");
            const MediaStreamPtr stream = co_await requestUserMedia(constraints, label);
            if (!self) co_return;
            const MediaTrackPtr track = firstTrack(stream, QStringLiteral("video"));
            // Checked before the stream is touched, so an empty capture leaves the local stream
            // unchanged.
            if (!track) throw MediaEngineError(QStringLiteral("No video track in the capture"));
            info(QStringLiteral("New video track obtained: id=%1, enabled=%2, muted=%3")
                     .arg(track->id(), clientFlag(track->enabled()), clientFlag(track->muted())));
            logVideoTrack(track, QStringLiteral("New video"));
            co_await addToLocalStream(stream, track);
            if (!self) co_return;
        }
        // Looked up in the member because adding the track may have swapped the stream.
        const MediaTrackPtr track = firstTrack(m_localStream, QStringLiteral("video"));
        if (!track) throw MediaEngineError(QStringLiteral("No video track to show"));
        track->setEnabled(true);
        info(QStringLiteral("Local video started, stream ready for preview"));
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (self) error(QStringLiteral("Failed to start local video: ") + currentErrorText(failure));
        std::rethrow_exception(failure);
    }
}

// Sends the camera. It may be called without a preview, in which case it starts the camera itself;
// a failure to do so ends this call too. As with audio, an existing producer or pending request
// makes it return normally.
QCoro::Task<> MediasoupRtcMediaClient::produceVideo(int rotation) {
    if (!m_sendTransport) throw MediaEngineError(QStringLiteral("Send transport not created"));
    if (m_videoProducer) {
        info(QStringLiteral("Video producer already exists (id=%1), skipping produceVideo()").arg(m_videoProducer->id()));
        co_return;
    }
    const QString key = QStringLiteral("video");
    if (m_pendingProducers.contains(key)) {
        info(QStringLiteral("Video production already in progress, skipping duplicate produceVideo()"));
        co_return;
    }
    QPointer<MediasoupRtcMediaClient> self(this);
    try {
        // The camera wait can outlive the client, hence the check that follows before the stream
        // is read.
        if (!firstTrack(m_localStream, QStringLiteral("video"))) co_await startLocalVideo();
        if (!self) co_return;
        const MediaTrackPtr track = firstTrack(m_localStream, QStringLiteral("video"));
        if (!track) throw MediaEngineError(QStringLiteral("No video track to produce"));
        // Stored only once a track is certain, so a camera that fails to open leaves no pending
        // entry behind.
        m_pendingProducers.insert(key, Completer<SfuProducerPtr>());
        // The source "camera" keeps this request apart from a screen share that is pending at the
        // same time: the callback resolves it to "video". The rotation travels along in the same
        // data to the produce handler.
        const QJsonObject appData{{QStringLiteral("source"), QStringLiteral("camera")}, {QStringLiteral("rotation"), rotation}};
        info(QStringLiteral("Produce video with appData: ") + compact(appData));
        // The codec options stay empty; unlike the microphone, no bit rate from the preset is
        // passed here.
        m_sendTransport->produce(SfuProduceRequest{QStringLiteral("webcam"), m_localStream, track, {}, appData});
        info(QStringLiteral("Video produce initiated. Track settings: ") + compact(track->settings().toJson()));
        const SfuProducerPtr producer = co_await awaitProducer(key, QStringLiteral("Video produce timeout"));
        if (!self) co_return;
        m_videoProducer = producer;
        startProducer(key, QStringLiteral("Video"), producer, track);
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (self) {
            m_pendingProducers.remove(key);
            error(QStringLiteral("Failed to produce video: ") + currentErrorText(failure));
        }
        std::rethrow_exception(failure);
    }
}

// Receives one remote track and returns it in a stream of its own. Steps: store a completer, ask
// the transport, wait for the consumer, resume it if paused, wrap its track, start statistics. A
// null stream means that the client was destroyed during a wait, so callers must test for it;
// every other failure is thrown.
QCoro::Task<MediaStreamPtr> MediasoupRtcMediaClient::consume(QString consumerId, QString kind, QString peerId,
                                                             QString producerId, QString rtpParameters) {
    if (!m_recvTransport) throw MediaEngineError(QStringLiteral("Recv transport not created"));
    QPointer<MediasoupRtcMediaClient> self(this);
    // The local reference keeps the transport usable for the logs after the wait, even if
    // dispose() has cleared the member by then.
    const SfuTransportPtr transport = m_recvTransport;
    info(QStringLiteral("Starting consume: consumerId=%1, producerId=%2, peerId=%3, kind=%4").arg(consumerId, producerId, peerId, kind));
    info(QStringLiteral("Recv transport state: ") + transport->connectionState());
    // The local copy and the one in the table share their state, so the wait below needs no second
    // lookup.
    const Completer<SfuConsumerPtr> completer;
    m_pendingConsumers.insert(consumerId, completer);
    const bool isAudio = kind == QLatin1StringView("audio");
    // Captures this directly, so it may be called only before the first wait or after a successful
    // check of self; the calls below keep to that. The same holds for producerPaused.
    auto localAudio = [this]() {
        const MediaTrackPtr local = firstTrack(m_localStream, QStringLiteral("audio"));
        return std::make_pair(local ? clientFlag(local->enabled()) : QStringLiteral("null"),
                              local ? clientFlag(local->muted()) : QStringLiteral("null"));
    };
    auto producerPaused = [this]() { return m_audioProducer ? clientFlag(m_audioProducer->paused()) : QStringLiteral("null"); };
    try {
        const QJsonObject parameters = decodeObject(rtpParameters, "rtp parameters");
        if (kind == QLatin1StringView("video")) {
            const QJsonArray codecs = parameters.value(QLatin1StringView("codecs")).toArray();
            const QJsonArray encodings = parameters.value(QLatin1StringView("encodings")).toArray();
            // Only the first listed codec is logged. An empty list is printed as "null" for type
            // and clock rate.
            const QJsonObject codec = codecs.isEmpty() ? QJsonObject() : codecs.first().toObject();
            info(QStringLiteral("Consume video rtpParameters: consumerId=%1, codec=%2, clockRate=%3, encodingsCount=%4, encodings=%5")
                     .arg(consumerId,
                          codecs.isEmpty() ? QStringLiteral("null") : codec.value(QLatin1StringView("mimeType")).toString(),
                          codecs.isEmpty() ? QStringLiteral("null")
                                           : QString::number(codec.value(QLatin1StringView("clockRate")).toInteger()))
                     .arg(encodings.size())
                     .arg(compact(encodings)));
        }
        // A monotonic reading, used only for the durations in later log lines; the timestamps come
        // from nowUs().
        const qint64 before = monotonicUs();
        if (isAudio)
            debugPrint(QStringLiteral("[GUEST_CONSUME] before_recvTransport.consume consumerId=%1 producerId=%2 peerId=%3 "
                                      "recvTransportState=%4 audioProducerPaused=%5 localAudioTracks=%6 ts=%7")
                           .arg(consumerId, producerId, peerId, transport->connectionState(), producerPaused())
                           .arg(m_localStream ? m_localStream->audioTracks().size() : 0)
                           .arg(nowUs()));
        // Whatever is not exactly "audio" is requested as video.
        transport->consume(SfuConsumeRequest{consumerId, producerId, peerId, isAudio ? QStringLiteral("audio") : QStringLiteral("video"),
                                             parameters});
        info(QStringLiteral("Consume call initiated, waiting for consumerCallback..."));
        const QString timeoutText = QStringLiteral("Consume timeout for ") + consumerId;
        // Ends with the consumer, with the time-out text, or with the message from dispose(),
        // whichever settles the completer first.
        const SfuConsumerPtr consumer = co_await awaitCallback(m_clock, kConsumeTimeout, completer, timeoutText);
        if (!self) co_return MediaStreamPtr();
        m_pendingConsumers.remove(consumerId);
        const MediaTrackPtr track = consumer->track();
        if (!track) throw MediaEngineError(QStringLiteral("Consumer without a track: ") + consumerId);
        info(QStringLiteral("Consumer created successfully: id=%1, kind=%2, paused=%3").arg(consumer->id(), track->kind(), clientFlag(consumer->paused())));
        if (isAudio) {
            const auto [enabled, muted] = localAudio();
            debugPrint(QStringLiteral("[GUEST_CONSUME] consumer_created consumerId=%1 paused=%2 recvTransportState=%3 "
                                      "audioProducerPaused=%4 localTrackEnabled=%5 localTrackMuted=%6 dtSinceBeforeUs=%7")
                           .arg(consumer->id(), clientFlag(consumer->paused()), transport->connectionState(), producerPaused(), enabled, muted)
                           .arg(monotonicUs() - before));
        }
        // Resumed before the stream is handed out, so the caller does not receive a track whose
        // consumer is still paused.
        if (consumer->paused()) {
            info(QStringLiteral("Consumer is paused, resuming..."));
            consumer->resume();
            info(QStringLiteral("Consumer resumed: ") + consumer->id());
        }
        // Holds a reference beyond this call; otherwise the consumer could be released when the
        // local pointer goes. dispose() clears the table.
        m_consumers.insert(consumer->id(), consumer);
        // Named before the co_await: GCC 12 destroys a temporary argument of an awaited call twice.
        const QString streamId = QStringLiteral("remote_stream_") + consumer->id();
        // One stream for each consumer: id "c1" gives "remote_stream_c1", so audio and video of
        // the same peer arrive in separate streams.
        const MediaStreamPtr stream = co_await m_engine.createLocalMediaStream(streamId);
        if (!self) co_return MediaStreamPtr();
        track->setEnabled(true);
        co_await stream->addTrack(track);
        if (!self) co_return MediaStreamPtr();
        info(QStringLiteral("Consumer track added to stream: trackId=%1, enabled=%2, muted=%3")
                 .arg(track->id(), clientFlag(track->enabled()), clientFlag(track->muted())));
        if (isAudio) {
            const auto [enabled, muted] = localAudio();
            debugPrint(QStringLiteral("[GUEST_CONSUME] track_added_to_stream consumerId=%1 trackId=%2 trackEnabled=%3 trackMuted=%4 "
                                      "audioProducerPaused=%5 localTrackEnabled=%6 localTrackMuted=%7 dtTotalUs=%8")
                           .arg(consumer->id(), track->id(), clientFlag(track->enabled()), clientFlag(track->muted()), producerPaused(),
                                enabled, muted)
                           .arg(monotonicUs() - before));
        } else {
            const MediaTrackSettings s = track->settings();
            debugPrint(QStringLiteral("[VIDEO_DIAG] CONSUMER_TRACK | consumerId=%1 | producerId=%2 | width=%3 | height=%4 | rotation=%5")
                           .arg(consumer->id(), producerId, optionalText(s.width), optionalText(s.height), optionalText(s.rotation)));
        }
        // Started last, so statistics run only for a consumer whose track is in its stream.
        startConsumerStatsMonitoring(consumer);
        co_return stream;
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        // The entry is removed on each failure, including bad RTP parameters found before the
        // transport was asked.
        if (self) {
            m_pendingConsumers.remove(consumerId);
            error(QStringLiteral("Failed to consume media: ") + currentErrorText(failure));
            error(QStringLiteral("Stack trace: <not available>"));
        }
        std::rethrow_exception(failure);
    }
}

// Mutes at two levels: the tracks are disabled first, then the producer is paused. Unmuting
// enables the tracks first and then resumes. The device stays captured, so unmuting needs no new
// permission. Without a stream or producer the missing half is skipped.
QCoro::Task<> MediasoupRtcMediaClient::toggleAudio(bool enabled) {
    const qint64 entered = monotonicUs();
    const QList<MediaTrackPtr> tracks = m_localStream ? m_localStream->audioTracks() : QList<MediaTrackPtr>{};
    const MediaTrackPtr first = tracks.isEmpty() ? nullptr : tracks.first();
    QStringList ids;
    for (const MediaTrackPtr &track : tracks) ids << track->id();
    const MediaTrackSettings s = first ? first->settings() : MediaTrackSettings{};
    auto optFlag = [](const std::optional<bool> &v) { return v ? clientFlag(*v) : QStringLiteral("null"); };
    // The eight texts are filled in one call, so a percent sign inside a track id is not taken for
    // a marker; the number then fills the remaining %9.
    debugPrint(QStringLiteral("[MUTE_TRACE] toggleAudio.enter enabled=%1 trackIds=[%2] producerPaused=%3 trackEnabledBefore=%4 "
                              "trackMutedBefore=%5 agcBefore=%6 aecBefore=%7 nsBefore=%8 ts=%9")
                   .arg(clientFlag(enabled), ids.join(QLatin1Char(',')),
                        m_audioProducer ? clientFlag(m_audioProducer->paused()) : QStringLiteral("null"),
                        first ? clientFlag(first->enabled()) : QStringLiteral("null"), first ? clientFlag(first->muted()) : QStringLiteral("null"),
                        optFlag(s.autoGainControl), optFlag(s.echoCancellation), optFlag(s.noiseSuppression))
                   .arg(nowUs()));
    for (const MediaTrackPtr &track : tracks) track->setEnabled(enabled);
    const qint64 tracksSet = monotonicUs();
    debugPrint(QStringLiteral("[MUTE_TRACE] toggleAudio.track_enabled_set enabled=%1 dtUs=%2").arg(clientFlag(enabled)).arg(tracksSet - entered));
    if (m_audioProducer) {
        if (enabled) m_audioProducer->resume();
        else m_audioProducer->pause();
    }
    // Both spans are logged: with entry at 1000, tracks set at 1040 and done at 1100, dtUs is 60
    // here and dtTotalUs is 100, while the line above showed 40.
    const qint64 done = monotonicUs();
    debugPrint(QStringLiteral("[MUTE_TRACE] toggleAudio.producer_%1_called producerPaused=%2 dtUs=%3 dtTotalUs=%4")
                   .arg(enabled ? QStringLiteral("resume") : QStringLiteral("pause"),
                        m_audioProducer ? clientFlag(m_audioProducer->paused()) : QStringLiteral("null"))
                   .arg(done - tracksSet)
                   .arg(done - entered));
    co_return;
}

// Affects the camera only: a screen share has its own stream and producer and carries on. The
// camera track is disabled, not stopped.
QCoro::Task<> MediasoupRtcMediaClient::toggleVideo(bool enabled) {
    if (m_localStream)
        for (const MediaTrackPtr &track : m_localStream->videoTracks()) track->setEnabled(enabled);
    if (m_videoProducer) {
        if (enabled) m_videoProducer->resume();
        else m_videoProducer->pause();
    }
    co_return;
}

// Captures the screen and sends it on a producer separate from the camera's. A share that is
// active or still starting is refused with an error code, unlike repeated audio or video calls,
// which return quietly. On failure the capture is released before the next attempt is allowed.
QCoro::Task<> MediasoupRtcMediaClient::produceScreenShare(std::optional<QString> sourceId) {
    if (!m_sendTransport) throw MediaEngineError(QStringLiteral("Send transport not created"));
    if (m_screenShareProducer) throw MediaEngineError(QStringLiteral("SCREEN_SHARE_ALREADY_ACTIVE"));
    if (m_isScreenShareInProgress) throw MediaEngineError(QStringLiteral("SCREEN_SHARE_IN_PROGRESS"));
    // Set before the first wait, so a second call made while the user is still choosing a screen
    // is refused.
    m_isScreenShareInProgress = true;
    QPointer<MediasoupRtcMediaClient> self(this);
    const QString key = QStringLiteral("screen");
    // Declared outside the try block, because the clean-up after it must still reach the capture.
    MediaStreamPtr captured;
    // Handlers cannot await: each failure is carried out of its handler and the capture released there.
    std::exception_ptr failure;
    // Records that the capture has already been given up, so the clean-up at the end does not
    // dispose of it a second time.
    bool released = false;
    try {
        info(QStringLiteral("Requesting screen capture via getDisplayMedia (sourceId=%1)...")
                 .arg(sourceId ? *sourceId : QStringLiteral("<system-portal>")));
        // With a source id exactly that screen or window is requested at 30 frames per second.
        // Without one the request names no source and leaves the choice to the system's dialog.
        const QJsonObject video =
            sourceId ? QJsonObject{{QStringLiteral("deviceId"), QJsonObject{{QStringLiteral("exact"), *sourceId}}},
                                   {QStringLiteral("mandatory"), QJsonObject{{QStringLiteral("frameRate"), 30.0}}}}
                     : QJsonObject{{QStringLiteral("cursor"), QStringLiteral("always")}};
        const QJsonObject constraints{{QStringLiteral("video"), video}, {QStringLiteral("audio"), false}};
        captured = co_await requestDisplayMedia(constraints);
        if (!self) co_return;
        const MediaTrackPtr track = firstTrack(captured, QStringLiteral("video"));
        if (!track) throw MediaEngineError(QStringLiteral("No video track in the screen capture"));
        track->setEnabled(true);
        const MediaTrackSettings s = track->settings();
        info(QStringLiteral("Screen share track acquired: %1x%2").arg(optionalText(s.width), optionalText(s.height)));
        SfuProducerPtr producer;
        // An inner failure is held back so that success and failure share the next steps: test
        // self, then free the key.
        std::exception_ptr produceFailure;
        try {
            m_pendingProducers.insert(key, Completer<SfuProducerPtr>());
            m_sendTransport->produce(SfuProduceRequest{QStringLiteral("screen"), captured, track, {},
                                                       QJsonObject{{QStringLiteral("source"), QStringLiteral("screen")}}});
            producer = co_await awaitProducer(key, QStringLiteral("Screen share produce timeout"));
        } catch (...) {
            produceFailure = std::current_exception();
        }
        if (!self) co_return;
        m_pendingProducers.remove(key);
        if (produceFailure) {
            // Set before the wait, so that if the disposal itself throws, the code at the end does
            // not try it again.
            released = true;
            co_await disposeMediaStream(captured);
            if (!self) co_return;
            std::rethrow_exception(produceFailure);
        }
        try {
            // If the producer cannot be resumed it is closed, and an error from closing is ignored
            // so that the first error is the one passed on. The bare throw rethrows that first
            // error, as the inner handler has ended.
            producer->resume();
        } catch (...) {
            error(QStringLiteral("producer.resume failed: ") + currentErrorText(std::current_exception()));
            try {
                producer->close();
            } catch (...) {
            }
            throw;
        }
        // Producer and stream are stored together, after the last step that has its own clean-up.
        // From here on the share owns the capture, and cleanupScreenShare() is what ends it.
        m_screenShareProducer = producer;
        m_screenShareStream = captured;
        info(QStringLiteral("Screen share producer created: ") + producer->id());
        startProducerStatsMonitoring(producer);
        m_isScreenShareInProgress = false;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    // Without the client there is no log and no flag to reset, so only the exception is passed on.
    if (!self) std::rethrow_exception(failure);
    error(QStringLiteral("Failed to produce screen share: ") + currentErrorText(failure));
    // Releases a capture nobody owns yet. It is skipped when there was none, when it was already
    // released, and when it already belongs to the running share.
    if (captured && captured != m_screenShareStream && !released) co_await disposeMediaStream(captured);
    // Cleared after the release, so a new share cannot start while the old capture is still being
    // closed.
    if (self) m_isScreenShareInProgress = false;
    std::rethrow_exception(failure);
}

QCoro::Task<> MediasoupRtcMediaClient::stopScreenShare() {
    info(QStringLiteral("Stopping screen share"));
    co_await cleanupScreenShare(false, ScreenShareEndReason::userStopped);
}

// Returns the kinds that were closed. Example: with audio producer "a1" and the ids "a1" and "x9"
// the result is "audio"; the unknown id is ignored. The local stream is kept, so a later produce
// call can start from it.
QStringList MediasoupRtcMediaClient::closeProducersClosedByService(const QStringList &producerIds) {
    QStringList closed;
    for (SfuProducerPtr *slot : {&m_audioProducer, &m_videoProducer}) {
        if (!*slot || !producerIds.contains((*slot)->id())) continue;
        // The member is emptied before close(), so code that runs during the closing no longer
        // finds this producer.
        const SfuProducerPtr producer = std::exchange(*slot, nullptr);
        info(QStringLiteral("Producer %1 (%2) closed by the service, closing it locally").arg(producer->id(), producer->kind()));
        producer->close();
        closed << producer->kind();
    }
    if (m_screenShareProducer && producerIds.contains(m_screenShareProducer->id())) {
        closed << QStringLiteral("screen");
        // Ending the share has to wait for engine calls, which this plain function cannot do, so
        // the clean-up is started on its own. "screen" may therefore be reported before that
        // clean-up has finished.
        spawn(cleanupScreenShare(false), "screen share closed by the service");
    }
    return closed;
}

// Tears down from the outside in: timers, waiting calls, screen share, transports, then local
// tracks and stream, and the device last. Each failure in closing a transport or track is logged
// and the rest goes on. Afterwards initialize() is needed again before any transport can be
// created.
QCoro::Task<> MediasoupRtcMediaClient::dispose() {
    info(QStringLiteral("Disposing MediasoupRtcMediaClient"));
    QPointer<MediasoupRtcMediaClient> self(this);
    stopAudioLevelMonitoring();
    stopSpeakingDetection();
    cancelStatsTimers();
    // Taken out first: the waiters run inside failAll and must find nothing pending.
    failAll(std::exchange(m_pendingProducers, {}), QStringLiteral("Media client disposed"));
    failAll(std::exchange(m_pendingConsumers, {}), QStringLiteral("Media client disposed"));
    // A waiter woken by the two calls above may have destroyed the client, so this is tested even
    // though nothing was awaited here.
    if (!self) co_return;
    // Done while the send transport still exists, as the screen producer belongs to it.
    co_await cleanupScreenShare(false);
    if (!self) co_return;
    // The member is cleared before close(), so callbacks that run during the closing see no
    // transport, and a repeated dispose() does not close it twice.
    if (const SfuTransportPtr send = std::exchange(m_sendTransport, nullptr)) {
        try {
            send->close();
        } catch (...) {
            error(QStringLiteral("Error closing send transport: ") + currentErrorText(std::current_exception()));
        }
    }
    if (const SfuTransportPtr recv = std::exchange(m_recvTransport, nullptr)) {
        try {
            recv->close();
        } catch (...) {
            error(QStringLiteral("Error closing recv transport: ") + currentErrorText(std::current_exception()));
        }
    }
    m_consumers.clear();
    m_audioProducer.reset();
    m_videoProducer.reset();
    m_isScreenShareInProgress = false;
    // Taken out of the member before the first wait, so calls that arrive while the tracks are
    // stopping find no local stream instead of a half-stopped one.
    if (const MediaStreamPtr stream = std::exchange(m_localStream, nullptr)) {
        // Held in a local: GCC 12 loses a range-for's temporary across a co_await in the loop.
        const QList<MediaTrackPtr> tracks = stream->tracks();
        for (const MediaTrackPtr &track : tracks) {
            try {
                // The tracks are stopped first and the stream is disposed of after them. The
                // callable holds its own reference, so the track outlives the wait.
                auto stop = [track]() { return track->stop(); };
                co_await runMediaOperation<void>(QStringLiteral("dispose.localTrackStop"), stop);
            } catch (...) {
                error(QStringLiteral("Error stopping track during dispose: ") + currentErrorText(std::current_exception()));
            }
            if (!self) co_return;
        }
        try {
            auto release = [stream]() { return stream->dispose(); };
            co_await runMediaOperation<void>(QStringLiteral("dispose.localStreamDispose"), release);
        } catch (...) {
            error(QStringLiteral("Error disposing local stream: ") + currentErrorText(std::current_exception()));
        }
        if (!self) co_return;
    }
    m_device.reset();
    // Also puts the media configuration back to its defaults, so a configuration set earlier must
    // be given again before the next call.
    resetQualityState();
}

} // namespace vintorra
