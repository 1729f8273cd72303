// The user's media actions during a call: the microphone with its rollback and texts, the camera's
// first start with the rotation wait, producers a moderator closed, the screen share's start and
// stop with their texts, and the device lists with their repair after a device vanished.
#include "rtc_call_fixture.h"

#include "domain/events/call_events.h"
#include "presentation/providers/calls/rtc_media_controls.h"

using namespace vintorra;
using namespace vintorra::testing;

namespace {

struct MediaControlsTest : RtcCallFixture {
    // Held as a member because the join is still running when it is created and finishes during
    // settle().
    std::optional<Pending<bool>> call;

    // A voice channel joined and set up: the microphone produced ("mine-1"), the call active.
    void joinChannel() {
        // The channel has to be loaded before it is joined.
        voiceChannels({QStringLiteral("voice-1")});
        call.emplace(holder->joinVoiceChannel(QStringLiteral("voice-1")));
        settle();
        // A failed ASSERT leaves just this helper, not the test that called it.
        ASSERT_EQ(status(), RtcCallStatus::active);
        // Drops what the join itself recorded, so later counts and step lists hold the test's own
        // actions. The "voice.produce" of the microphone, for example, is no longer counted.
        ws.clearRequests();
        engine.steps.clear();
    }
    // Puts a stream with one audio track in place as the engine's local media. The track is
    // returned so a test can change it later, such as making it fall silent.
    std::shared_ptr<FakeTrack> giveLocalMicrophone() {
        auto stream = std::make_shared<FakeStream>(QStringLiteral("local"));
        auto track = std::make_shared<FakeTrack>(QStringLiteral("mic"), QStringLiteral("audio"));
        stream->m_tracks.append(track);
        engine.local = stream;
        return track;
    }
    // The service refuses the command as it does while a moderator locked the user's media.
    void refuseWithMediaLock(const QString &type) {
        // The refusal stays in force until another handler is set for the same type. The type is
        // captured by value because the handler outlives this call.
        ws.setHandler(type, [type](const FakeWebSocketClient::Request &) {
            return QJsonObject{{"type", type + ".response"},
                               {"payload", QJsonObject{{"error", "media locked"}, {"code", "MEDIA_LOCKED"}}}};
        });
    }
    // The third field is the id in upper case, so "usb" gives "USB".
    static MediaDeviceInfo device(const QString &id, const QString &kind = QStringLiteral("audioinput")) {
        return MediaDeviceInfo{id, kind, id.toUpper(), QString()};
    }
};

// A text that matches no rule is shown after a fixed prefix, so "boom" and the lower-case
// "notallowederror" reach the user unchanged. The matching for timeouts takes both "timed out" and
// "TIMEOUT".
TEST(MediaControlsRules, MicrophoneFailuresBecomeTheUsersText) {
    const QString busy = QStringLiteral("Не удалось переключить микрофон. Проверьте, не занят ли он другим приложением, и попробуйте ещё раз.");
    const QString denied = QStringLiteral("Доступ к микрофону запрещён. Включите доступ в настройках Windows > Конфиденциальность > Микрофон.");
    const struct {
        const char *error;
        QString text;
    } cases[] = {
        {"NotAllowedError: denied", denied},
        {"Permission Denied by the system", denied},
        {"notallowederror", QStringLiteral("Не удалось переключить микрофон: notallowederror")},  // the first test is case-sensitive
        {"NotReadableError", busy},
        {"AbortError", busy},
        {"Device busy", busy},
        {"the capture timed out", busy},
        {"TIMEOUT", busy},
        {"boom", QStringLiteral("Не удалось переключить микрофон: boom")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RtcMediaControlsHelper::mapAudioToggleError(QString::fromUtf8(c.error)), c.text) << c.error;
}

// Unlike the microphone's texts, the fallback here leaves the raw error out: "boom" gives just the
// generic sentence. A code without a text of its own, such as "INTERNAL", ends there too when the
// error text matches nothing.
TEST(MediaControlsRules, ScreenShareFailuresBecomeTheUsersText) {
    const QString generic = QStringLiteral("Не удалось начать демонстрацию экрана");
    const struct {
        const char *error;
        // Empty when the failure carries no service code; then the error text alone decides.
        std::optional<QString> code;
        QString text;
    } cases[] = {
        {"limit", QStringLiteral("SCREEN_SHARE_LIMIT"), QStringLiteral("Достигнут лимит демонстраций экрана в этом канале")},
        {"denied", QStringLiteral("PERMISSION_DENIED"), QStringLiteral("У вас нет разрешения на демонстрацию экрана")},
        {"media locked", QStringLiteral("MEDIA_LOCKED"), QStringLiteral("Демонстрация экрана заблокирована модератором")},
        // The code wins over a text that would match a later row.
        {"NotAllowedError", QStringLiteral("MEDIA_LOCKED"), QStringLiteral("Демонстрация экрана заблокирована модератором")},
        {"NotAllowedError: Permission denied", std::nullopt,
         QStringLiteral("Доступ к записи экрана запрещён. Включите в Системных настройках > Конфиденциальность > Запись экрана")},
        {"capture is not allowed", std::nullopt,
         QStringLiteral("Доступ к записи экрана запрещён. Включите в Системных настройках > Конфиденциальность > Запись экрана")},
        {"NotReadableError: Could not start video source", std::nullopt,
         QStringLiteral("Не удалось получить доступ к экрану. Возможно, источник используется другим приложением")},
        {"device in use", std::nullopt,
         QStringLiteral("Не удалось получить доступ к экрану. Возможно, источник используется другим приложением")},
        {"an unknown code", QStringLiteral("INTERNAL"), generic},
        {"boom", std::nullopt, generic},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RtcMediaControlsHelper::screenShareErrorText(QString::fromUtf8(c.error), c.code), c.text) << c.error;
}

// The flag tells a lost selection from one that was never made. Both "gone" and no selection end
// on "a" when "a" and "b" are present, but only "gone" sets it.
TEST(MediaControlsRules, AVanishedSelectionFallsToTheFirstDevice) {
    const QList<MediaDeviceInfo> two{{"a", "audioinput", "A", ""}, {"b", "audioinput", "B", ""}};
    const struct {
        const char *name;
        std::optional<QString> selected;
        QList<MediaDeviceInfo> devices;
        std::optional<QString> repaired;
        bool vanished;
    } cases[] = {
        {"kept while present", QStringLiteral("b"), two, QStringLiteral("b"), false},
        {"vanished: the first device", QStringLiteral("gone"), two, QStringLiteral("a"), true},
        {"none selected: the first device", std::nullopt, two, QStringLiteral("a"), false},
        {"vanished with no device left", QStringLiteral("a"), {}, std::nullopt, true},
        {"nothing at all", std::nullopt, {}, std::nullopt, false},
    };
    for (const auto &c : cases) {
        // Starts false in each round, so a true from an earlier case cannot carry over.
        bool vanished = false;
        EXPECT_EQ(repairDeviceSelection(c.selected, c.devices, &vanished), c.repaired) << c.name;
        EXPECT_EQ(vanished, c.vanished) << c.name;
    }
}

TEST_F(MediaControlsTest, MutingPausesTheProducerAndASecondClickWaitsForTheFirst) {
    joinChannel();
    giveLocalMicrophone();
    // Holding this engine step keeps the first toggle unfinished, which is what makes the second
    // click overlap it.
    engine.hold(QStringLiteral("audio:off"));
    Pending<void> first(holder->toggleMic());
    pumpEvents();
    // The state changes while the engine is still held, before the mute has taken effect anywhere.
    EXPECT_TRUE(holder->state().isMicMuted) << "the button answers at once";
    runTask(holder->toggleMic());  // returns at once while the first runs
    engine.open(QStringLiteral("audio:off"));
    pumpEvents();
    ASSERT_TRUE(first.done());
    EXPECT_TRUE(holder->state().isMicMuted);
    // A single "audio:off" shows that the second click was dropped, not queued; had it run
    // afterwards, the microphone would be on again.
    EXPECT_EQ(engine.steps, QStringList{"audio:off"});
    ASSERT_EQ(ws.count("voice.producer.pause"), 1);
    // The fixture numbers producers from one, and the join's microphone was the first.
    EXPECT_EQ(ws.requestsOf("voice.producer.pause").first().payload->value("producer_id").toString(), "mine-1");

    runTask(holder->toggleMic());
    EXPECT_FALSE(holder->state().isMicMuted);
    EXPECT_EQ(ws.count("voice.producer.resume"), 1);
}

// The mute fails in the engine, before the service is asked to pause. The rollback therefore has
// to restore the button and the local audio, and no pause request may have gone out.
TEST_F(MediaControlsTest, AFailedToggleRollsBackWithTheMappedText) {
    joinChannel();
    giveLocalMicrophone();
    engine.fail.insert(QStringLiteral("audio:off"), QStringLiteral("NotAllowedError: blocked"));
    runTask(holder->toggleMic());
    EXPECT_FALSE(holder->state().isMicMuted);
    EXPECT_EQ(holder->state().error,
              QStringLiteral("Доступ к микрофону запрещён. Включите доступ в настройках Windows > Конфиденциальность > Микрофон."));
    EXPECT_EQ(engine.steps.last(), "audio:on") << "the audio is set back as it was";
    EXPECT_EQ(ws.count("voice.producer.pause"), 0);
}

TEST_F(MediaControlsTest, UnmutingADeadTrackWithoutAnyMicrophoneStaysMuted) {
    joinChannel();
    auto track = giveLocalMicrophone();
    // This mute succeeds normally; the track goes dead only afterwards, so the problem shows up at
    // the unmute.
    runTask(holder->toggleMic());
    ASSERT_TRUE(holder->state().isMicMuted);
    track->m_muted = true;  // the source delivers nothing any more
    // No microphone is listed in the engine, so there is nothing to replace the dead track with
    // and the mute has to stay.
    runTask(holder->toggleMic());
    EXPECT_TRUE(holder->state().isMicMuted);
    EXPECT_EQ(holder->state().error, QStringLiteral("Нет доступных аудио-устройств"));

    // With a microphone present the capture moves to it, unmuted, before the audio is enabled.
    engine.microphones = {device("usb")};
    engine.steps.clear();
    runTask(holder->toggleMic());
    EXPECT_FALSE(holder->state().isMicMuted);
    // The step is "mic:usb" without the ":muted" suffix. Switching comes first because enabling
    // the dead track would send silence.
    EXPECT_EQ(engine.steps, (QStringList{"mic:usb", "audio:on"}));
    EXPECT_EQ(holder->state().selectedAudioInputId, QStringLiteral("usb"));
    // The successful unmute also removes the "no devices" text left by the attempt before it.
    EXPECT_FALSE(holder->state().error.has_value());
}

TEST_F(MediaControlsTest, AModeratorsCloseOfTheOwnMicrophoneMakesUnmuteProduceAnew) {
    joinChannel();
    giveLocalMicrophone();
    // The event names the user as the target and lists "mine-1" as closed, so the holder has to
    // forget that producer as well as show the mute.
    bus.emit(ModerationAppliedEvent(QStringLiteral("room-1"), QStringLiteral("me"), QStringLiteral("mod"),
                                    QStringLiteral("mute_audio"), {QStringLiteral("mine-1")}));
    pumpEvents();
    EXPECT_TRUE(holder->state().isMicMuted);
    EXPECT_FALSE(media.audioProducerId().has_value()) << "the producer the service closed is closed here too";

    // A media lock refuses the new producer: the microphone stays muted and says why.
    refuseWithMediaLock(QStringLiteral("voice.produce"));
    runTask(holder->toggleMic());
    EXPECT_TRUE(holder->state().isMicMuted);
    // "media locked" matches none of the microphone rules, so it goes through the fallback that
    // appends the raw text. The code is not turned into a text here, as it is for a screen share.
    EXPECT_EQ(holder->state().error, QStringLiteral("Не удалось переключить микрофон: media locked")) << "in the service's words";

    // Once the lock is gone, unmuting produces a new microphone and resumes it; no stale id is resumed.
    ws.setHandler("voice.produce", [](const FakeWebSocketClient::Request &) {
        // Replaces the refusing handler. The fixed id differs from "mine-1", so the checks below
        // can tell the new producer from the closed one.
        return QJsonObject{{"type", "voice.produce.response"}, {"payload", QJsonObject{{"producer_id", "mine-2"}}}};
    });
    // Limits the search below to the requests of the successful unmute.
    ws.clearRequests();
    runTask(holder->toggleMic());
    EXPECT_FALSE(holder->state().isMicMuted);
    EXPECT_EQ(media.audioProducerId(), QStringLiteral("mine-2"));
    // Looks through requests of every type, since a resume, pause or close naming the closed
    // producer would be equally wrong. Requests without a payload count as having no producer id.
    for (const auto &request : ws.requests())
        EXPECT_NE(request.payload.value_or(QJsonObject{}).value("producer_id").toString(), "mine-1") << request.type.toStdString();
}

// Follows the camera from first capture to restart. The first start captures, waits for a
// rotation, then produces and resumes; later toggles work on the producer that already exists.
TEST_F(MediaControlsTest, TheCameraStartsWithTheRendererRotationOrTheFallback) {
    joinChannel();
    giveLocalMicrophone();
    Pending<void> on(holder->toggleCamera());
    pumpEvents();
    EXPECT_FALSE(holder->state().isCameraPaused) << "shown on as soon as the capture runs";
    EXPECT_FALSE(on.done()) << "waits for the renderer's rotation";
    // The clock stands still in this test, so the wait cannot run out and has to be ended by an
    // event. The "other" renderer comes first with 90, the "local" one follows with 270.
    bus.emit(VideoRotationDetectedEvent(90, QStringLiteral("other")));
    bus.emit(VideoRotationDetectedEvent(270, QStringLiteral("local")));
    pumpEvents();
    ASSERT_TRUE(on.done());
    // The capture comes before the video is produced, with the rotation wait in between.
    EXPECT_EQ(engine.steps, (QStringList{"camera", "video"}));
    EXPECT_EQ(ws.count("voice.producer.resume"), 1);

    // Off and on again: the existing producer is paused and resumed, no new capture.
    engine.steps.clear();
    runTask(holder->toggleCamera());
    EXPECT_TRUE(holder->state().isCameraPaused);
    // No rotation event is sent this time and the clock does not move, so switching an existing
    // camera back on must not wait for a rotation.
    runTask(holder->toggleCamera());
    EXPECT_FALSE(holder->state().isCameraPaused);
    EXPECT_EQ(engine.steps, (QStringList{"video:off", "video:on"}));
    EXPECT_EQ(ws.count("voice.producer.pause"), 1);
}

TEST_F(MediaControlsTest, WithoutARotationTheCameraWaitsTwoSecondsForTheLastKnownOne) {
    joinChannel();
    giveLocalMicrophone();
    Pending<int> rotation(holder->waitForRotationDetection());
    pumpEvents();
    // Stops one millisecond short of the limit to show the wait lasts its full length; the next
    // single millisecond ends it.
    clock.advance(std::chrono::milliseconds(RtcMediaControlsHelper::kRotationWaitMs - 1));
    pumpEvents();
    EXPECT_FALSE(rotation.done());
    clock.advance(1ms);
    pumpEvents();
    ASSERT_TRUE(rotation.done());
    // No rotation was reported during this test, so the fallback is 0.
    EXPECT_EQ(rotation.value(), 0);
}

TEST_F(MediaControlsTest, ARefusedCameraResumeRollsTheCameraBackAndSaysWhy) {
    joinChannel();
    giveLocalMicrophone();
    // The refusal comes at the last step of the start, when the capture already runs and the
    // producer exists, so both the state and the engine have something to undo.
    refuseWithMediaLock(QStringLiteral("voice.producer.resume"));
    Pending<void> on(holder->toggleCamera());
    pumpEvents();
    // A rotation of 0 is a detection like the others and ends the wait.
    bus.emit(VideoRotationDetectedEvent(0, QStringLiteral("local")));
    pumpEvents();
    ASSERT_TRUE(on.done());
    EXPECT_TRUE(holder->state().isCameraPaused);
    EXPECT_EQ(holder->state().error, QStringLiteral("Не удалось включить камеру: media locked")) << "the lock says why";
    EXPECT_EQ(engine.steps.last(), "video:off") << "nothing is sent that nobody receives";
}

TEST_F(MediaControlsTest, UnpluggingTheSelectedMicrophoneMovesTheCallToTheNextOne) {
    // The devices are in place before the join, and "a" comes first, so it becomes the selection
    // when none was made.
    engine.microphones = {device("a"), device("b")};
    engine.speakers = {device("out", "audiooutput")};
    joinChannel();
    runTask(holder->updateAllDevices());
    EXPECT_EQ(holder->state().selectedAudioInputId, QStringLiteral("a"));
    // Muted before the unplugging, so the switch to the next microphone has a mute to preserve.
    runTask(holder->toggleMic());
    ASSERT_TRUE(holder->state().isMicMuted);

    engine.steps.clear();
    // With "a" gone the selection falls to the first device left, "b".
    engine.microphones = {device("b")};
    runTask(holder->updateAllDevices());
    EXPECT_EQ(holder->state().selectedAudioInputId, QStringLiteral("b"));
    // This is the whole step list: the speaker "out" is still present and selected, so it is not
    // switched again.
    EXPECT_EQ(engine.steps, QStringList{"mic:b:muted"}) << "the new capture keeps the mute";
    EXPECT_EQ(holder->audioInputDevices().size(), 1);

    // Every microphone gone: the selection is none and nothing is switched.
    engine.steps.clear();
    // An empty list leaves nothing to fall back to, so the selection becomes none instead of
    // keeping the vanished "b".
    engine.microphones = {};
    runTask(holder->updateAllDevices());
    EXPECT_FALSE(holder->state().selectedAudioInputId.has_value());
    EXPECT_TRUE(engine.steps.isEmpty());
}

TEST_F(MediaControlsTest, AReEnumerationDuringAnotherIsDropped) {
    engine.microphones = {device("a")};
    joinChannel();
    // Selecting the output is a step of the enumeration, so holding it stops the first run in the
    // middle.
    engine.hold(QStringLiteral("speaker:out"));
    engine.speakers = {device("out", "audiooutput")};
    Pending<void> first(holder->updateAllDevices());
    pumpEvents();
    // Makes sure the first run is really in progress; otherwise the second would not overlap it
    // and the test would show nothing.
    ASSERT_TRUE(engine.isHeld(QStringLiteral("speaker:out")));
    runTask(holder->updateAllDevices());
    engine.open(QStringLiteral("speaker:out"));
    pumpEvents();
    ASSERT_TRUE(first.done());
    // One switch means the second run neither worked alongside the first nor was repeated after
    // it.
    EXPECT_EQ(engine.count(QStringLiteral("speaker:out")), 1);
    EXPECT_EQ(holder->state().selectedAudioOutputId, QStringLiteral("out"));
}

} // namespace

// The picked source is produced and resumed on the service; the stop releases it here and closes
// its producer on the service once, however often it is pressed.
TEST_F(MediaControlsTest, AScreenShareIsResumedOnTheServiceAndItsStopClosesItOnce) {
    joinChannel();
    runTask(holder->startScreenShare(QStringLiteral("window:7")));
    EXPECT_TRUE(holder->isScreenSharing());
    // The step name is "screen:" followed by the source id, here "window:7".
    EXPECT_EQ(engine.steps, QStringList{"screen:window:7"});
    // The microphone's own produce was cleared by joinChannel, so this one is the screen's.
    ASSERT_EQ(ws.count("voice.produce"), 1);
    EXPECT_EQ(ws.requestsOf("voice.produce").first().payload->value("app_data").toObject(), (QJsonObject{{"source", "screen"}}));
    ASSERT_EQ(ws.count("voice.producer.resume"), 1);
    // Kept to check that the stop closes this producer. The microphone took "mine-1", so the
    // fixture's counter gives the screen "mine-2".
    const QString producer = ws.requestsOf("voice.producer.resume").first().payload->value("producer_id").toString();
    EXPECT_FALSE(producer.isEmpty());

    // A second start while sharing does nothing.
    runTask(holder->startScreenShare(QStringLiteral("window:8")));
    EXPECT_EQ(engine.count("screen:window:8"), 0);

    runTask(holder->stopScreenShare());
    EXPECT_FALSE(holder->isScreenSharing());
    EXPECT_EQ(engine.steps.last(), "screen:off");
    ASSERT_EQ(ws.count("voice.producer.close"), 1);
    EXPECT_EQ(ws.requestsOf("voice.producer.close").first().payload->value("producer_id").toString(), producer);
    // By now the share's producer has been given up, so the second stop has nothing to release or
    // close.
    runTask(holder->stopScreenShare());
    EXPECT_EQ(ws.count("voice.producer.close"), 1) << "closed on the service at most once";
    EXPECT_EQ(engine.count("screen:off"), 1);
}

TEST_F(MediaControlsTest, ARefusedScreenShareResumeIsUndoneHereAndOnTheServiceAndSaysWhy) {
    joinChannel();
    // The error text contains "not allowed", which on its own would give the text about the
    // system's recording permission. The code has to win for the user to read about missing rights
    // in the channel.
    ws.setHandler(QStringLiteral("voice.producer.resume"), [](const FakeWebSocketClient::Request &) {
        return QJsonObject{{"type", "voice.producer.resume.response"},
                           {"payload", QJsonObject{{"error", "screen sharing is not allowed"}, {"code", "PERMISSION_DENIED"}}}};
    });
    runTask(holder->startScreenShare(QStringLiteral("screen:0")));
    EXPECT_FALSE(holder->isScreenSharing());
    EXPECT_EQ(holder->state().error, QStringLiteral("У вас нет разрешения на демонстрацию экрана"))
        << "the service's code picks the text";
    // The refusal arrives after capture and produce have succeeded, so the capture here and the
    // producer on the service both have to be undone.
    EXPECT_EQ(engine.steps.last(), "screen:off") << "the capture is released";
    EXPECT_EQ(ws.count("voice.producer.close"), 1) << "the producer nobody receives is closed on the service";
    // The failed start leaves nothing to stop, and a later start is taken.
    runTask(holder->stopScreenShare());
    EXPECT_EQ(ws.count("voice.producer.close"), 1);
    // Accepts the resume from here on, so the next start shows that the failed one left no sharing
    // flag behind.
    ws.setHandler(QStringLiteral("voice.producer.resume"), [](const FakeWebSocketClient::Request &) {
        return QJsonObject{{"type", "voice.producer.resume.response"}, {"payload", QJsonObject{{"success", true}}}};
    });
    runTask(holder->startScreenShare(QStringLiteral("screen:0")));
    EXPECT_TRUE(holder->isScreenSharing());
}

// The service's refusals of a share that are not about rights come through the voice commands
// with their codes, which pick the text.
TEST_F(MediaControlsTest, AShareTheServiceRefusesByCodeSaysWhichRefusal) {
    joinChannel();
    const struct {
        const char *code;
        const char *text;
    } cases[] = {
        {"MEDIA_LOCKED", "Демонстрация экрана заблокирована модератором"},
        {"SCREEN_SHARE_LIMIT", "Достигнут лимит демонстраций экрана в этом канале"},
        {"SOMETHING_ELSE", "Не удалось начать демонстрацию экрана"},
    };
    // The cases share one call. A refused share that still counted as running would make the next
    // start do nothing, and the text of the previous case would remain.
    for (const auto &c : cases) {
        // The handler captures its own copy of the code, since it is kept by the client beyond
        // this statement.
        const QString code = QString::fromLatin1(c.code);
        ws.setHandler(QStringLiteral("voice.producer.resume"), [code](const FakeWebSocketClient::Request &) {
            return QJsonObject{{"type", "voice.producer.resume.response"},
                               {"payload", QJsonObject{{"error", "refused"}, {"code", code}}}};
        });
        runTask(holder->startScreenShare(QStringLiteral("screen:0")));
        EXPECT_FALSE(holder->isScreenSharing()) << c.code;
        // "SOMETHING_ELSE" has no text of its own and "refused" matches no rule, so the last case
        // ends on the generic sentence.
        EXPECT_EQ(holder->state().error, QString::fromUtf8(c.text)) << c.code;
    }
}

TEST_F(MediaControlsTest, AFailedCaptureShowsItsTextAndAClosedPickerSharesNothing) {
    joinChannel();
    // An empty source id is what a closed picker leaves, and it is not treated as a failure.
    runTask(holder->startScreenShare(QString()));
    EXPECT_TRUE(engine.steps.isEmpty()) << "no source picked, nothing captured";
    EXPECT_FALSE(holder->state().error.has_value());

    // The key is the step name: the prefix "screen:" plus the source id "screen:0".
    engine.fail.insert(QStringLiteral("screen:screen:0"), QStringLiteral("NotReadableError: Could not start video source"));
    runTask(holder->startScreenShare(QStringLiteral("screen:0")));
    EXPECT_FALSE(holder->isScreenSharing());
    EXPECT_EQ(holder->state().error,
              QStringLiteral("Не удалось получить доступ к экрану. Возможно, источник используется другим приложением"));
    // The capture fails first, so the service is not asked for a producer and has nothing to
    // close.
    EXPECT_EQ(ws.count("voice.produce"), 0);

    // A cancelled capture is no error.
    engine.fail.insert(QStringLiteral("screen:screen:1"), QStringLiteral("AbortError: the user cancelled"));
    // The copy still holds the text of the failed capture above, so the comparison shows that a
    // cancelled start neither replaces nor clears the error.
    RtcCallState cleared = holder->state();
    runTask(holder->startScreenShare(QStringLiteral("screen:1")));
    EXPECT_EQ(holder->state().error, cleared.error);
}
