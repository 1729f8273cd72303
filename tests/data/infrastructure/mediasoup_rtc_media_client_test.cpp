/*
 * Drives MediasoupRtcMediaClient through capture, producing, consuming, muting, device switching,
 * quality levels and teardown, with fakes for the engine, the device and the clock. The fixture's
 * joinRoom loads a device and makes both transports. A produce or consume then stays pending until
 * the test delivers its producer or consumer through the fake transport, refuses it, disposes the
 * client or advances the clock to the time-out. The outcome is read from the client's own state,
 * the requests the fakes recorded and the log lines. Time-outs and polls run on the manual clock,
 * so the order of starting, delivering and advancing decides what a test sees.
 */
#include "data/infrastructure/media/mediasoup_rtc_media_client.h"

#include "async_helpers.h"
#include "fake_media.h"
#include "log_capture.h"
#include "manual_clock.h"

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

const QString kCaps = QStringLiteral(R"({"codecs": [], "headerExtensions": []})");
const SfuTransportParameters kSend{"send-1", R"({"usernameFragment": "u", "password": "p"})",
                                   R"([{"address": "127.0.0.1", "port": 40000}])", R"({"role": "auto", "fingerprints": []})"};
// Built from the fields of kSend, so it must stay below it: constants in one source file are
// initialised in the order they are written.
const SfuTransportParameters kRecv{"recv-1", kSend.iceParameters, kSend.iceCandidates, kSend.dtlsParameters};

// GoogleTest builds a new fixture for each test, so logs, timers and recorded requests never carry
// over from one test to the next.
struct MediaClientTest : ::testing::Test {
    RecordingLogger logger;
    ManualClock clock;
    FakeWebRtcEngine engine;
    FakeDeviceFactory devices;
    // Takes the four objects above it, so it is declared after them: members are built in order
    // and destroyed in reverse, and the client goes first.
    MediasoupRtcMediaClient client{logger, clock, engine, devices};
    // Both transports share one connect handler, so the DTLS parameters of either end up here in
    // the order of the calls.
    QList<QJsonObject> connects;
    QList<QString> produced;  // kinds the produce handler saw
    // The handler reads this through the fixture at the moment of the call, so a test may replace
    // it after joinRoom, also with a function that throws to act out a refusal.
    std::function<QString(QString)> produceAnswer = [](QString kind) { return kind + "-producer"; };

    // These three look up the newest device on each call. Use them after joinRoom, and fetch them
    // again after a dispose and a second join.
    FakeDevice &device() { return *devices.last; }
    FakeTransport &send() { return *devices.last->send; }
    FakeTransport &recv() { return *devices.last->recv; }

    // The order matters: without a loaded device, creating a transport fails with "Device not
    // initialized". It may be called again after dispose, which gives the client a new device and
    // new transports.
    void joinRoom() {
        runTask(client.initialize(kCaps));
        TransportConnectHandler onConnect = [this](QJsonObject dtls) -> QCoro::Task<> {
            connects.append(dtls);
            co_return;
        };
        TransportProduceHandler onProduce = [this](QString kind, QJsonObject, std::optional<QJsonObject>) -> QCoro::Task<QString> {
            produced.append(kind);
            // An exception from produceAnswer is caught by the coroutine and ends the returned
            // task as failed, just as a service error would reach the client.
            co_return produceAnswer(kind);
        };
        runTask(client.createSendTransport(kSend, onConnect, onProduce));
        runTask(client.createRecvTransport(kRecv, onConnect));
    }

    // Starts produceAudio and lets the transport deliver the producer.
    std::shared_ptr<FakeProducer> produceAudioNow(const QString &id = QStringLiteral("a1")) {
        // The call runs up to its wait on the transport before the next line, so the request is
        // already there when the producer is delivered.
        Pending<void> produce(client.produceAudio());
        auto producer = send().deliverProducer(id);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and does not compile
        // in a function that returns something.
        EXPECT_TRUE(produce.done());
        // Rethrows the error if the produce failed, so a test stops here instead of going on
        // without a producer.
        produce.value();
        return producer;
    }
};

// What a task failed with, or "none".
template <typename Task>
QString mediaClientFailure(Task task) {
    // runTask rethrows what the task failed with. Exceptions not derived from std::exception pass
    // through to the test, and "none" means the task ended normally.
    try {
        runTask(std::move(task));
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("none");
}

SfuStatsReport report(const char *type, QVariantMap values) { return SfuStatsReport{QString::fromLatin1(type), std::move(values)}; }

} // namespace

TEST_F(MediaClientTest, RunnerTracesAndBoundsEveryEngineCall) {
    auto quick = []() -> QCoro::Task<int> { co_return 7; };
    EXPECT_EQ(runTask(client.runMediaOperation<int>("probe.quick", quick)), 7);
    EXPECT_TRUE(logger.has("I [WIN_MEDIA_TRACE] probe.quick.start os=linux"));
    // The manual clock has not moved between start and end, so the measured time is exactly 0 ms.
    EXPECT_TRUE(logger.has("I [WIN_MEDIA_TRACE] probe.quick.done dtMs=0"));

    // The unreachable co_return makes the lambda a coroutine. Without it the throw would happen in
    // the call itself and not inside a task.
    auto failing = []() -> QCoro::Task<int> { throw std::runtime_error("device lost"); co_return 0; };
    EXPECT_THROW(runTask(client.runMediaOperation<int>("probe.fail", failing)), std::runtime_error);
    EXPECT_TRUE(logger.has("E [WIN_MEDIA_TRACE] probe.fail.failed dtMs=0 error=device lost"));

    // get-user-media that never answers: 8 s; any other engine call: 5 s.
    Completer<MediaStreamPtr> late;
    // The lambda holds a copy of the completer that shares its state with the one in the test, so
    // completing it later answers this very call.
    engine.answer = [late](QJsonObject) -> QCoro::Task<MediaStreamPtr> { co_return co_await late.wait(); };
    Pending<MediaStreamPtr> capture(client.requestUserMedia({}, "produceAudio.getUserMedia"));
    // Stops 1 ms short of the limit: 7999 ms must leave the call pending, and the next 1 ms must
    // end it at 8000 ms.
    clock.advance(7999ms);
    EXPECT_FALSE(capture.done());
    clock.advance(1ms);
    ASSERT_TRUE(capture.failed());
    // capture has failed, so value() throws. An exception of another type would leave the try
    // block and fail the test.
    try {
        capture.value();
    } catch (const TimeoutException &e) {
        EXPECT_EQ(e.message(), "produceAudio.getUserMedia timed out after 8s");
        EXPECT_EQ(e.timeout(), 8s);
    }
    EXPECT_TRUE(logger.has("produceAudio.getUserMedia.failed dtMs=8000 error="));
    late.complete(nullptr);  // the late answer is dropped

    Completer<bool> hang;
    auto stuck = [hang]() -> QCoro::Task<> { co_await hang.wait(); };
    Pending<void> stop(client.runMediaOperation<void>("dispose.localTrackStop", stuck));
    // Reaching the limit exactly is enough, the call does not need to go beyond 5 s.
    clock.advance(5s);
    ASSERT_TRUE(stop.failed());
    EXPECT_TRUE(logger.has("dispose.localTrackStop timed out after 5s"));
    hang.complete(true);  // the late answer is dropped
}

TEST_F(MediaClientTest, ScreenCaptureRequestsAreNeverTimedOut) {
    // The fake answers at once, so being done proves little. The missing trace line is the
    // evidence, since a call that goes through runMediaOperation logs its start.
    Pending<MediaStreamPtr> share(client.requestDisplayMedia({}));
    EXPECT_TRUE(share.done());
    EXPECT_FALSE(logger.has("WIN_MEDIA_TRACE"));
}

TEST_F(MediaClientTest, MissingPrerequisitesFailAtOnce) {
    EXPECT_EQ(mediaClientFailure(client.produceAudio()), "Send transport not created");
    EXPECT_EQ(mediaClientFailure(client.produceVideo(0)), "Send transport not created");
    EXPECT_EQ(mediaClientFailure(client.consume("c", "audio", "u", "p", "{}")), "Recv transport not created");
    // The empty handlers do not matter here: the missing device is reported before either would be
    // called.
    EXPECT_EQ(mediaClientFailure(client.createSendTransport(kSend, {}, {})), "Device not initialized");
    // With no device at all the capabilities are an empty value and not an error, unlike after the
    // failed load below.
    EXPECT_TRUE(client.rtpCapabilities().isEmpty());
    devices.failLoad = true;
    EXPECT_EQ(mediaClientFailure(client.initialize(kCaps)), "bad capabilities");
    EXPECT_TRUE(logger.has("E Failed to initialize mediasoup device: bad capabilities"));
    // The failed load leaves a device that is not loaded, so asking for capabilities now throws.
    // The call is wrapped in a coroutine because rtpCapabilities is not a task and
    // mediaClientFailure needs one.
    EXPECT_EQ(mediaClientFailure([&]() -> QCoro::Task<> { client.rtpCapabilities(); co_return; }()), "not loaded");
}

TEST_F(MediaClientTest, ProducesTheMicrophoneWithThePresetOfTheLevel) {
    joinRoom();
    MediaConfig config = MediaConfig::defaults();
    client.setMediaConfig(config);
    const auto producer = produceAudioNow();
    ASSERT_EQ(engine.userMediaRequests.size(), 1);
    // A first microphone capture names video explicitly as false, so the camera is not opened with
    // it.
    EXPECT_EQ(engine.userMediaRequests[0].value("video"), QJsonValue(false));
    EXPECT_TRUE(engine.userMediaRequests[0].value("audio").toObject().value("echoCancellation").toBool());
    const SfuProduceRequest &request = send().produceRequests.last();
    EXPECT_EQ(request.source, "mic");
    // No sample has been evaluated, so the level is still the starting one, medium. Its preset is
    // mono Opus with at most 32000 bits per second.
    EXPECT_EQ(request.codecOptions, (QJsonObject{{"opusStereo", 0}, {"opusMaxAverageBitrate", 32000}}));
    // The microphone is sent without application data, while the camera and the screen share carry
    // a "source" entry that tells the two video producers apart.
    EXPECT_FALSE(request.appData.has_value());
    EXPECT_EQ(client.audioProducerId(), "a1");
    EXPECT_FALSE(producer->paused());  // resumed locally
    EXPECT_EQ(client.pendingProducerCount(), 0);
    EXPECT_EQ(client.statsTimerCount(), 1);
    EXPECT_EQ(producer->statsCalls, 1);  // logged at once

    // A second produce while one exists does nothing.
    runTask(client.produceAudio());
    // Still the one request from the first call: the second call returned normally before it
    // reached the transport.
    EXPECT_EQ(send().produceRequests.size(), 1);
    EXPECT_TRUE(logger.has("Audio producer already exists (id=a1), skipping produceAudio()"));
}

TEST_F(MediaClientTest, AnExistingAudioTrackIsProducedWithoutANewCapture) {
    joinRoom();
    runTask(client.startLocalVideo());
    // The camera stream has no audio: the microphone is captured and added to it.
    produceAudioNow();
    // Request 0 is the camera from startLocalVideo, request 1 the microphone that produceAudio had
    // to capture itself.
    ASSERT_EQ(engine.userMediaRequests.size(), 2);
    EXPECT_FALSE(engine.userMediaRequests[1].contains("video"));
    EXPECT_EQ(client.localStream()->tracks().size(), 2);
}

TEST_F(MediaClientTest, ProduceTimeoutLetsALaterAttemptStartAgain) {
    joinRoom();
    Pending<void> first(client.produceAudio());
    Pending<void> duplicate(client.produceAudio());
    // A duplicate ends at once without an error and without waiting for the first call, so success
    // here does not mean that a producer exists.
    EXPECT_TRUE(duplicate.done());
    EXPECT_TRUE(logger.has("Audio production already in progress, skipping duplicate produceAudio()"));
    clock.advance(10s);
    ASSERT_TRUE(first.failed());
    EXPECT_TRUE(logger.has("E Failed to produce audio: Audio produce timeout"));
    // The failed wait must leave the pending list, or the next produceAudio would be skipped as a
    // duplicate.
    EXPECT_EQ(client.pendingProducerCount(), 0);
    // A producer that arrives after the wait ended is not kept.
    send().deliverProducer("late");
    EXPECT_FALSE(client.audioProducerId().has_value());

    Pending<void> second(client.produceAudio());
    // One request from the first call and one from this one: the duplicate in between never
    // reached the transport.
    EXPECT_EQ(send().produceRequests.size(), 2);
    send().deliverProducer("a2");
    EXPECT_TRUE(second.done());
    EXPECT_EQ(client.audioProducerId(), "a2");
}

TEST_F(MediaClientTest, AServiceRefusalFailsOnlyItsOwnProduce) {
    joinRoom();
    produceAnswer = [](QString kind) -> QString {
        if (kind == "audio") throw std::runtime_error("refused by the service");
        return "v1";
    };
    // Both waits are open together, so the refusal of one has to be matched to the right one by
    // its kind.
    Pending<void> video(client.produceVideo(90));
    Pending<void> audio(client.produceAudio());
    // The transport asks the service for each producer through its produce event.
    bool audioFailed = false;
    // The test raises the event by hand. The handler throws for "audio", and the client must then
    // both call the error callback, so the transport gives up its producer, and end its own wait.
    send().events.produce("audio", {}, {}, [](QString) {}, [&](QString) { audioFailed = true; });
    EXPECT_TRUE(audioFailed);
    // The clock has not moved, so it is the refusal that ended the wait and not the 10 s time-out.
    ASSERT_TRUE(audio.failed());
    EXPECT_TRUE(logger.has("Failed to produce audio: refused by the service"));
    EXPECT_FALSE(video.done());
    EXPECT_EQ(client.pendingProducerCount(), 1);
    // The 0 stands for the video request, which was made first. The audio request came after it
    // and has already failed.
    send().deliverProducer("v1", 0);
    EXPECT_TRUE(video.done());
    EXPECT_EQ(client.videoProducerId(), "v1");
    EXPECT_EQ(send().produceRequests[0].appData, (QJsonObject{{"source", "camera"}, {"rotation", 90}}));
}

TEST_F(MediaClientTest, CameraCaptureFollowsTheQualityLevel) {
    joinRoom();
    // Despite its name it returns the whole "mandatory" object of the camera request. Only "low"
    // changes the level: another argument captures at the starting level, medium.
    auto frameRateAt = [&](MediaQualityLevel level) {
        client.setMediaConfig(MediaConfig::defaults());
        // The level only changes through samples; drive it down for "low".
        if (level == MediaQualityLevel::low) {
            // The first sample just sets the baseline. The two that follow add 1000 bytes per
            // second each, 1000 × 8 / 1000 ms = 8 kbps, and two worse samples in a row bring the
            // level down to low.
            client.evaluateLocalNetworkQuality(1000);
            for (int i = 1; i <= 2; ++i) {
                clock.advance(1s);
                client.evaluateLocalNetworkQuality(1000 + i * 1000);
            }
        }
        runTask(client.startLocalVideo());
        const QJsonObject video = engine.userMediaRequests.last().value("video").toObject();
        // The teardown drops the local stream and sets the level back to medium, so the next call
        // captures anew from the same starting point.
        runTask(client.dispose());
        joinRoom();
        return video.value("mandatory").toObject();
    };
    const QJsonObject medium = frameRateAt(MediaQualityLevel::medium);
    EXPECT_EQ(medium.value("minFrameRate").toInt(), 30);
    EXPECT_EQ(medium.value("minWidth").toInt(), 640);
    const QJsonObject low = frameRateAt(MediaQualityLevel::low);
    EXPECT_EQ(low.value("minFrameRate").toInt(), 15);
    EXPECT_EQ(low.value("minWidth").toInt(), 320);
}

// Either capture may find the local stream dead when it adds its track to it: the camera after the
// microphone, or the microphone after the camera.
struct DeadStreamTest : MediaClientTest, ::testing::WithParamInterface<bool> {};

TEST_P(DeadStreamTest, ADeadStreamIsReplacedAndItsTracksStopped) {
    const bool cameraFirst = GetParam();
    joinRoom();
    if (cameraFirst) runTask(client.startLocalVideo());
    else produceAudioNow();
    auto dead = std::static_pointer_cast<FakeStream>(client.localStream());
    // Taken now, because the client lets go of the old stream and its tracks could not be reached
    // through localStream() afterwards.
    const MediaTrackPtr oldTrack = dead->tracks().first();
    // From here on the fake stream refuses the track of the second capture, which is the moment
    // the client finds out that the stream is gone.
    dead->dead = true;
    if (cameraFirst) produceAudioNow();
    else runTask(client.startLocalVideo());
    EXPECT_TRUE(logger.has("E Native stream dead, replacing with fresh stream: stream is dead"));
    EXPECT_NE(client.localStream(), dead);
    // The replacement holds just the newly captured track; the old one is not carried over.
    ASSERT_EQ(client.localStream()->tracks().size(), 1);
    EXPECT_EQ(client.localStream()->tracks().first()->kind(), cameraFirst ? "audio" : "video");
    // No device stays captured by a stream nothing references any more.
    EXPECT_TRUE(oldTrack->isStopped());
}

INSTANTIATE_TEST_SUITE_P(BothCaptures, DeadStreamTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             // A parameter of false captures the microphone first, so that case is
                             // named CameraAfterMicrophone. Test names may hold only letters,
                             // digits and underscores.
                             return info.param ? std::string("MicrophoneAfterCamera") : std::string("CameraAfterMicrophone");
                         });

TEST_F(MediaClientTest, ConsumesIntoAStreamOfItsOwn) {
    joinRoom();
    Pending<MediaStreamPtr> consume(client.consume("c1", "video", "u2", "p2", R"({"encodings": []})"));
    // The parameters name no codecs, so codec and clock rate are logged as null instead of making
    // the call fail.
    EXPECT_TRUE(logger.has("Consume video rtpParameters: consumerId=c1, codec=null, clockRate=null, encodingsCount=0, encodings=[]"));
    ASSERT_EQ(recv().consumeRequests.size(), 1);
    EXPECT_EQ(recv().consumeRequests[0].kind, "video");
    // The consumer arrives paused, so the check that it is not paused below proves that the client
    // resumed it.
    auto consumer = recv().deliverConsumer(/*paused=*/true);
    ASSERT_TRUE(consume.done());
    const MediaStreamPtr stream = consume.value();
    // The stream id is derived from the consumer id, here "c1", and not from the user or the
    // producer.
    EXPECT_EQ(stream->id(), "remote_stream_c1");
    EXPECT_EQ(stream->tracks().size(), 1);
    EXPECT_FALSE(consumer->paused());  // resumed locally before the stream is returned
    EXPECT_EQ(client.consumerCount(), 1);
    EXPECT_EQ(client.pendingConsumerCount(), 0);

    Pending<MediaStreamPtr> lost(client.consume("c2", "audio", "u3", "p3", "{}"));
    // No consumer is delivered for c2, so its wait runs into the 10 s limit. Its pending entry
    // must go with it.
    clock.advance(10s);
    ASSERT_TRUE(lost.failed());
    EXPECT_TRUE(logger.has("E Failed to consume media: Consume timeout for c2"));
    EXPECT_EQ(client.pendingConsumerCount(), 0);
}

// Before, a dispose dropped the waits on callbacks that would never come: the calls hung for good
// and their coroutine frames were never freed.
TEST_F(MediaClientTest, DisposingEndsEveryWaitOnTheTransportsAtOnce) {
    joinRoom();
    Pending<void> produce(client.produceAudio());
    Pending<MediaStreamPtr> consume(client.consume("c1", "audio", "u2", "p2", "{}"));
    ASSERT_FALSE(produce.done());
    ASSERT_FALSE(consume.done());
    // The clock is not advanced, so both waits can end only through the teardown itself.
    runTask(client.dispose());
    ASSERT_TRUE(produce.failed());
    ASSERT_TRUE(consume.failed());
    EXPECT_TRUE(logger.has("E Failed to produce audio: Media client disposed"));
    EXPECT_TRUE(logger.has("E Failed to consume media: Media client disposed"));
    EXPECT_EQ(client.pendingProducerCount(), 0);
    EXPECT_EQ(client.pendingConsumerCount(), 0);
    // The time-outs that would have ended them are gone with them.
    EXPECT_EQ(clock.activeTimerCount(), 0);
}

TEST_F(MediaClientTest, MuteTogglesTrackAndProducerLocally) {
    joinRoom();
    const auto producer = produceAudioNow();
    // The mute trace is read from this capture and not from the injected logger, so it has to
    // exist before the toggle writes the line.
    LogCapture log;
    runTask(client.toggleAudio(false));
    EXPECT_FALSE(client.localStream()->audioTracks().first()->enabled());
    EXPECT_TRUE(producer->paused());
    EXPECT_TRUE(log.contains("[MUTE_TRACE] toggleAudio.producer_pause_called producerPaused=true"));
    runTask(client.toggleAudio(true));
    EXPECT_FALSE(producer->paused());
}

TEST_F(MediaClientTest, ProducersAModeratorClosedAreClosedLocallyAndUnmuteProducesAnew) {
    joinRoom();
    const auto audio = produceAudioNow("a1");
    // Ids the client does not own are ignored. The result lists the kinds that were closed, here
    // one, and is empty when no id matches.
    EXPECT_EQ(client.closeProducersClosedByService({"a1", "someone-else"}), QStringList{"audio"});
    EXPECT_TRUE(audio->closed());
    EXPECT_FALSE(client.audioProducerId().has_value());
    // Unmuting later makes a new producer on the track there is, without a new capture.
    const int captures = engine.userMediaRequests.size();
    produceAudioNow("a2");
    EXPECT_EQ(client.audioProducerId(), "a2");
    // The count is unchanged because closing the producer left the microphone track in the local
    // stream, ready to be produced again.
    EXPECT_EQ(engine.userMediaRequests.size(), captures);
    EXPECT_TRUE(client.closeProducersClosedByService({"x"}).isEmpty());
}

TEST_F(MediaClientTest, TransportEventsReachTheHandlers) {
    bool failedRaised = false;
    client.onTransportFailed = [&] { failedRaised = true; };
    joinRoom();
    bool connected = false;
    // The success callback may run only after the connect handler has finished. The handler
    // records the parameters, which the next lines read back.
    send().events.connect(QJsonObject{{"role", "client"}}, [&] { connected = true; }, [](QString) {});
    EXPECT_TRUE(connected);
    EXPECT_EQ(connects.last(), (QJsonObject{{"role", "client"}}));
    recv().events.connectionStateChange("connected");
    EXPECT_FALSE(failedRaised);
    recv().events.connectionStateChange("failed");
    EXPECT_TRUE(failedRaised);
    EXPECT_TRUE(logger.has("E ❌ Recv transport FAILED. ICE restart or reconnect needed."));
    // kSend carries its candidates as JSON text. One entry in the text has to arrive as one parsed
    // candidate in the transport options.
    EXPECT_EQ(device().sendOptions.iceCandidates.size(), 1);
}

TEST_F(MediaClientTest, TeardownReleasesEverythingAndMayRunTwice) {
    runTask(client.dispose());
    // Compares the whole log: a teardown before anything was created writes this one line and no
    // errors.
    EXPECT_EQ(logger.lines, QStringList{"I Disposing MediasoupRtcMediaClient"});

    joinRoom();
    produceAudioNow();
    runTask(client.startLocalVideo());
    client.startSpeakingDetection();
    client.startAudioLevelMonitoring();
    auto stream = std::static_pointer_cast<FakeStream>(client.localStream());
    // Collected before the teardown, since localStream() is empty afterwards and the tracks could
    // no longer be asked whether they stopped.
    const auto tracks = stream->tracks();
    auto sendTransport = devices.last->send;
    auto recvTransport = devices.last->recv;
    // The receiving transport fails to close. The teardown has to log that and still release the
    // tracks, the stream and the timers.
    recvTransport->failClose = true;
    runTask(client.dispose());
    EXPECT_TRUE(sendTransport->closed);
    EXPECT_TRUE(logger.has("E Error closing recv transport: close refused"));
    for (const auto &track : tracks) EXPECT_TRUE(track->isStopped());
    EXPECT_TRUE(stream->disposed);
    EXPECT_FALSE(client.localStream());
    EXPECT_FALSE(client.audioProducerId());
    EXPECT_EQ(client.statsTimerCount(), 0);
    EXPECT_EQ(clock.activeTimerCount(), 0);
    EXPECT_EQ(client.currentQualityLevel(), MediaQualityLevel::medium);
    EXPECT_TRUE(client.rtpCapabilities().isEmpty());
    // runTask would rethrow an error, so returning from this line is the check that a second
    // teardown is harmless.
    runTask(client.dispose());
}

TEST_F(MediaClientTest, DeviceListsAndTheMicrophoneSwitch) {
    // The first microphone has an empty id and is left out of the list, which is why one of the
    // two audio inputs is expected below.
    engine.devices = {{"", "audioinput", "hidden", ""}, {"mic-1", "audioinput", "Mic", "g"}, {"spk", "audiooutput", "Out", ""},
                      {"cam", "videoinput", "Cam", ""}};
    EXPECT_EQ(runTask(client.getAudioInputDevices()).size(), 1);
    const QList<MediaDeviceInfo> outputs = runTask(client.getAudioOutputDevices());
    ASSERT_EQ(outputs.size(), 1);
    EXPECT_EQ(outputs.first().deviceId, "spk");
    EXPECT_EQ(runTask(client.getVideoInputDevices()).size(), 1);

    // Without a microphone producer a switch does nothing at all.
    runTask(client.setAudioInputDevice("mic-1", false));
    EXPECT_TRUE(engine.userMediaRequests.isEmpty());

    joinRoom();
    const auto producer = produceAudioNow();
    const MediaTrackPtr oldTrack = client.localStream()->audioTracks().first();
    // With true the switch keeps the microphone muted: the new track is disabled and the producer
    // stays paused. With false, as in the last switch, the new track is enabled.
    runTask(client.setAudioInputDevice("mic-1", true));
    EXPECT_EQ(engine.userMediaRequests.last().value("audio").toObject().value("deviceId").toString(), "mic-1");
    EXPECT_EQ(client.audioProducerId(), "a1");  // the same producer keeps sending
    EXPECT_TRUE(oldTrack->isStopped());
    ASSERT_EQ(client.localStream()->audioTracks().size(), 1);
    EXPECT_FALSE(client.localStream()->audioTracks().first()->enabled());
    EXPECT_TRUE(producer->paused());
    // The producer must send the very track that is in the local stream, or a later mute would
    // disable a track that is not being sent.
    EXPECT_EQ(producer->track(), client.localStream()->audioTracks().first());

    Completer<MediaStreamPtr> held;
    engine.answer = [held](QJsonObject) -> QCoro::Task<MediaStreamPtr> { co_return co_await held.wait(); };
    Pending<void> first(client.setAudioInputDevice("mic-2", false));
    // The first switch is still waiting for its capture, so this one returns at once without an
    // error and "mic-3" is not captured.
    runTask(client.setAudioInputDevice("mic-3", false));
    EXPECT_TRUE(logger.has("Audio input switch already in progress, skipping"));
    held.complete(engine.makeStream(true, false));
    EXPECT_TRUE(first.done());
    EXPECT_TRUE(client.localStream()->audioTracks().first()->enabled());
}

TEST_F(MediaClientTest, EnsureAudioPermissionNeverFails) {
    engine.answer = [](QJsonObject) -> QCoro::Task<MediaStreamPtr> { throw std::runtime_error("NotAllowedError"); co_return MediaStreamPtr(); };
    // The refusal is swallowed and logged as information. If it came through, runTask would throw
    // and the test would fail.
    runTask(client.ensureAudioPermission());
    EXPECT_TRUE(logger.has("I Audio permission request failed: NotAllowedError"));
}

TEST_F(MediaClientTest, DeviceChangesAreLoggedAndRaisedOnceSomeoneListens) {
    // No handler is set yet. Calling an empty std::function throws, so the client has to check for
    // one and just log the change.
    engine.announceDeviceChange();
    EXPECT_TRUE(logger.has("Device change detected"));
    int raised = 0;
    client.onDeviceChange = [&] { ++raised; };
    engine.announceDeviceChange();
    EXPECT_EQ(raised, 1);
}

TEST_F(MediaClientTest, LocalQualityMovesWithHysteresis) {
    QStringList levels;
    // Reads the level inside the callback, so the client must have stored the new level before it
    // raises the change.
    client.onQualityChanged = [&] { levels << mediaQualityLevelName(client.currentQualityLevel()); };
    // Here "after" is the time since the previous step, "bytes" a running total and not a
    // difference, and "level" the level expected once the sample is evaluated.
    struct Step {
        Millis after;
        qint64 bytes;
        const char *level;
    };
    // kbps = bytes difference × 8 / elapsed ms.
    const Step steps[] = {
        {0ms, 10000, "medium"},        // first sample only records
        {2000ms, 60000, "medium"},     // 200 kbps: medium
        {500ms, 61000, "medium"},      // closer than 1000 ms: only the baseline moves
        {1000ms, 67250, "medium"},     // 50 kbps: first worse sample
        {1000ms, 73500, "low"},        // second worse sample in a row: low
        {1000ms, 136000, "low"},       // 500 kbps: better, 1 of 4
        {1000ms, 198500, "low"},       // 2 of 4
        {1000ms, 261000, "low"},       // 3 of 4
        {1000ms, 323500, "high"},      // 4 of 4: straight to high
        {1000ms, 329750, "high"},      // 50 kbps: worse, 1 of 2
        {1000ms, 379750, "high"},      // 400 kbps: equal level cancels the streak
        {1000ms, 386000, "high"},      // worse again: 1 of 2 anew
    };
    // Going down takes two worse samples in a row and going up takes four better ones. The third
    // step moves the baseline to 61000, so the fourth gives (67250 - 61000) × 8 / 1000 = 50 kbps.
    for (const Step &step : steps) {
        clock.advance(step.after);
        client.evaluateLocalNetworkQuality(step.bytes);
        // The byte count names the step in a failure message, as it is different in each row.
        EXPECT_EQ(mediaQualityLevelName(client.currentQualityLevel()), step.level) << step.bytes;
    }
    // Twelve samples raise two changes: a sample that leaves the level as it is raises none.
    EXPECT_EQ(levels, (QStringList{"low", "high"}));
    EXPECT_TRUE(logger.has("Network quality: bitrate=200kbps, current=medium"));
    EXPECT_TRUE(logger.has("Quality level changed: medium -> low"));
}

TEST_F(MediaClientTest, RemoteQualityHasNoHysteresis) {
    int changes = 0;
    client.onQualityChanged = [&] { ++changes; };
    client.evaluateRemoteQuality("u2", "c1", 10000);
    clock.advance(2s);
    // (32500 - 10000) × 8 / 2000 ms = 90 kbps. One sample is enough for low, where the local level
    // would need two.
    client.evaluateRemoteQuality("u2", "c1", 32500);  // 90 kbps
    EXPECT_EQ(client.remoteQualityLevels().value("u2"), MediaQualityLevel::low);
    EXPECT_TRUE(logger.has("Remote quality [u2]: unknown -> low (90kbps)"));
    clock.advance(999ms);
    // Less than 1000 ms after the last sample, so the level stays, but the baseline moves to
    // 999999. The next sample therefore counts 100000 × 8 / 1000 = 800 kbps from here.
    client.evaluateRemoteQuality("u2", "c1", 999999);
    EXPECT_EQ(client.remoteQualityLevels().value("u2"), MediaQualityLevel::low);
    clock.advance(1s);
    client.evaluateRemoteQuality("u2", "c1", 1099999);  // 800 kbps
    EXPECT_EQ(client.remoteQualityLevels().value("u2"), MediaQualityLevel::high);
    // Unknown to low and low to high. The first sample and the one that came too early raise
    // nothing.
    EXPECT_EQ(changes, 2);
}

TEST_F(MediaClientTest, LevelsAndSpeaking) {
    joinRoom();
    const auto producer = produceAudioNow();
    producer->stats = {report("media-source", {{"audioLevel", 0.25}}), report("outbound-rtp", {{"packetsSent", 10}})};
    Pending<MediaStreamPtr> consume(client.consume("c1", "audio", "u2", "p2", "{}"));
    // Each consumer is delivered before the next consume starts, so c1 belongs to the loud one and
    // c2 to the quiet one.
    auto loud = recv().deliverConsumer();
    Pending<MediaStreamPtr> consume2(client.consume("c2", "audio", "u3", "p3", "{}"));
    auto quiet = recv().deliverConsumer();
    // The first report says 0.0 and the second 0.4, so the client may not stop at the first level
    // it finds: 0.4 is expected for u2.
    loud->stats = {report("inbound-rtp", {{"audioLevel", 0.0}}), report("track", {{"audioLevel", 0.4}})};
    quiet->stats = {report("inbound-rtp", {{"audioLevel", 0.0}})};

    QList<double> levels;
    QList<QHash<QString, double>> speaking;
    QObject::connect(&client, &RtcMediaClient::audioLevel, [&](double level) { levels << level; });
    QObject::connect(&client, &RtcMediaClient::speakingLevels, [&](const QHash<QString, double> &map) { speaking << map; });
    client.startAudioLevelMonitoring();
    client.startSpeakingDetection();
    client.startSpeakingDetection();  // one poll, not two
    clock.advance(200ms);
    // Four readings in 200 ms, one every 50 ms. The speaking poll comes once in the same time, and
    // a doubled poll would show as two maps.
    EXPECT_EQ(levels, (QList<double>{0.25, 0.25, 0.25, 0.25}));
    ASSERT_EQ(speaking.size(), 1);
    // The local level of 0.25 is reported as 0.5 in this map, while audioLevel passes it on as
    // 0.25 and the remote 0.4 stays as it is.
    EXPECT_DOUBLE_EQ(speaking[0].value("local"), 0.5);
    EXPECT_DOUBLE_EQ(speaking[0].value("u2"), 0.4);
    // A silent remote user is left out of the map instead of being listed with 0.
    EXPECT_FALSE(speaking[0].contains("u3"));

    // Muted: the engine still reports its level and "local" stays.
    runTask(client.toggleAudio(false));
    producer->stats = {report("media-source", {})};
    clock.advance(200ms);
    // The report now has no audioLevel, which counts as 0.0. The local entry is kept even in
    // silence, unlike that of a remote user.
    EXPECT_DOUBLE_EQ(speaking.last().value("local"), 0.0);
    client.stopSpeakingDetection();
    client.stopAudioLevelMonitoring();
    const int seen = speaking.size();
    // Long enough for five more speaking polls of 200 ms, so an unchanged count shows that the
    // timer has stopped.
    clock.advance(1s);
    EXPECT_EQ(speaking.size(), seen);
}

TEST_F(MediaClientTest, PeriodicStatsWarnAboutSilenceAndFeedQuality) {
    joinRoom();
    Pending<void> video(client.produceVideo(0));
    auto producer = send().deliverProducer("v1");
    // The statistics are read as soon as the producer exists. The fake has none yet, so both
    // counters count as zero and the warning is logged.
    EXPECT_TRUE(logger.has("E WARNING: Producer v1 (video) is sending ZERO packets/bytes!"));
    producer->stats = {report("outbound-rtp", {{"packetsSent", 100}, {"bytesSent", 1000000}})};
    clock.advance(15s);
    EXPECT_TRUE(logger.has("Producer v1 (outbound-rtp) stats: packetsSent=100, bytesSent=1000000"));
    // One reading at the start and one after 15 s, which is the period of the statistics timer.
    EXPECT_EQ(producer->statsCalls, 2);
    producer->close();
    // The tick after the close must not ask the closed producer for statistics, and the timer has
    // to be gone afterwards.
    clock.advance(15s);
    EXPECT_EQ(producer->statsCalls, 2);
    EXPECT_EQ(client.statsTimerCount(), 0);
}

// A screen share is a second video producer told apart by its application data; the capture is
// held exactly as long as the share and released on every way out of a failed start.
TEST_F(MediaClientTest, AScreenShareProducesTheChosenSourceAndStopReleasesIt) {
    joinRoom();
    Pending<void> share(client.produceScreenShare(QStringLiteral("window:42")));
    ASSERT_EQ(engine.displayMediaRequests.size(), 1);
    // A named source is requested by its exact id with a frame rate of 30. Without a name the
    // request has just a cursor setting, as the next test shows.
    EXPECT_EQ(engine.displayMediaRequests[0],
              (QJsonObject{{"video", QJsonObject{{"deviceId", QJsonObject{{"exact", "window:42"}}},
                                                 {"mandatory", QJsonObject{{"frameRate", 30.0}}}}},
                           {"audio", false}}));
    // Kept from here, because the client drops its reference on stop and the test still has to see
    // that the track was stopped.
    const auto capture = engine.lastDisplayStream;
    ASSERT_EQ(send().produceRequests.size(), 1);
    EXPECT_EQ(send().produceRequests[0].source, "screen");
    EXPECT_EQ(send().produceRequests[0].appData, (QJsonObject{{"source", "screen"}}));
    const auto producer = send().deliverProducer("s1");
    ASSERT_TRUE(share.done());
    share.value();
    EXPECT_EQ(client.screenShareProducerId(), "s1");
    EXPECT_EQ(client.screenShareStream(), MediaStreamPtr(capture));
    EXPECT_FALSE(producer->paused());
    EXPECT_FALSE(client.audioProducerId().has_value()) << "the camera and microphone slots stay apart";
    EXPECT_TRUE(logger.has("Screen share producer created: s1"));

    runTask(client.stopScreenShare());
    EXPECT_TRUE(producer->closed());
    EXPECT_TRUE(capture->tracks().first()->isStopped());
    EXPECT_FALSE(client.screenShareProducerId().has_value());
    EXPECT_FALSE(client.screenShareStream());
    // Without a share a stop only says so.
    runTask(client.stopScreenShare());
    EXPECT_TRUE(logger.has("Stopping screen share"));
}

TEST_F(MediaClientTest, ScreenShareStartsAreRefusedInOrderAndAFailedStartReleasesTheCapture) {
    // The missing transport is reported ahead of the checks for a share in progress or already
    // active.
    EXPECT_EQ(mediaClientFailure(client.produceScreenShare(std::nullopt)), "Send transport not created");
    joinRoom();

    // No source named: the system's own choice, with the cursor.
    Pending<void> first(client.produceScreenShare(std::nullopt));
    EXPECT_EQ(engine.displayMediaRequests.last(), (QJsonObject{{"video", QJsonObject{{"cursor", "always"}}}, {"audio", false}}));
    EXPECT_TRUE(logger.has("Requesting screen capture via getDisplayMedia (sourceId=<system-portal>)..."));
    EXPECT_EQ(mediaClientFailure(client.produceScreenShare(QStringLiteral("screen:0"))), "SCREEN_SHARE_IN_PROGRESS");
    // Taken after the refused start, which must not have opened a capture of its own, so this is
    // still the stream of the first start.
    const auto timedOut = engine.lastDisplayStream;
    clock.advance(10s);
    ASSERT_TRUE(first.failed());
    EXPECT_TRUE(logger.has("E Failed to produce screen share: Screen share produce timeout"));
    EXPECT_TRUE(timedOut->tracks().first()->isStopped()) << "the capture of a start that timed out is released";
    EXPECT_EQ(client.pendingProducerCount(), 0);

    // After a failure a new start is taken; a start during a share is refused.
    Pending<void> second(client.produceScreenShare(QStringLiteral("screen:0")));
    send().deliverProducer("s2");
    ASSERT_TRUE(second.done());
    // A share that is running is refused with another code than one still starting, so a caller
    // can tell the two apart.
    EXPECT_EQ(mediaClientFailure(client.produceScreenShare(QStringLiteral("screen:0"))), "SCREEN_SHARE_ALREADY_ACTIVE");

    // The teardown during a share closes it and releases the capture.
    const auto shared = engine.lastDisplayStream;
    runTask(client.dispose());
    EXPECT_TRUE(shared->tracks().first()->isStopped());
    EXPECT_FALSE(client.screenShareProducerId().has_value());
}

TEST_F(MediaClientTest, AServiceRefusalOfTheScreenProducerReleasesTheCapture) {
    joinRoom();
    produceAnswer = [](QString) -> QString { throw std::runtime_error("MEDIA_LOCKED"); };
    Pending<void> share(client.produceScreenShare(QStringLiteral("screen:0")));
    const auto capture = engine.lastDisplayStream;
    bool refused = false;
    // The screen is produced as "video" just like the camera, so the "source" in the application
    // data is what leads the refusal to the waiting share.
    send().events.produce("video", {}, QJsonObject{{"source", "screen"}}, [](QString) {}, [&](QString) { refused = true; });
    EXPECT_TRUE(refused);
    ASSERT_TRUE(share.failed());
    // The capture was already open when the refusal came, so the failed start has to stop it
    // itself: no share exists that stopScreenShare could end.
    EXPECT_TRUE(capture->tracks().first()->isStopped());
    EXPECT_FALSE(client.screenShareStream());
    // The next start is not taken for one in progress.
    produceAnswer = [](QString kind) { return kind + "-producer"; };
    Pending<void> again(client.produceScreenShare(QStringLiteral("screen:0")));
    send().deliverProducer("s3");
    EXPECT_TRUE(again.done());
}
