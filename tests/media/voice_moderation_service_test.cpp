// The devservice's moderation of a voice channel's room against the real SFU: who may moderate whom
// (the space right, both in the room, not oneself, a known action), and what the target and the
// rest of the room hear of a mute and of a removal, and the lock a mute puts on the target's media.
#include "call_media_fixture.h"

#include "domain/use_cases/rtc/apply_moderation_use_case.h"
#include "families/conversation_store.h"

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// Every test starts with ann and bob in one room and nobody sending media. SetUp only joins them,
// and a test that needs bob's microphone prepares his media itself from bobsJoin.
struct VoiceModerationServiceTest : CallMediaFixture {
    std::unique_ptr<CallParty> ann = party(QStringLiteral("ann"), 440.0);  // owns the space
    std::unique_ptr<CallParty> bob = party(QStringLiteral("bob"), 660.0);
    std::unique_ptr<CallParty> cid = party(QStringLiteral("cid"), 550.0);  // in the space, not in the room
    QString roomId;
    QJsonObject bobsJoin;

    void SetUp() override {
        const QString spaceId = shareASpace(ann->userId, {bob->userId, cid->userId});
        const QString channelId = newVoiceChannel(ann->userId, spaceId, "Эфир");
        roomId = runTask(ann->voice->createRoom(channelId)).value("room_id").toString();
        ASSERT_FALSE(roomId.isEmpty());
        // The same call on the same channel joins the running room instead of starting another,
        // which the equal room ids prove. The whole answer is kept because setUp needs it to
        // prepare bob's media later.
        bobsJoin = runTask(bob->voice->createRoom(channelId));
        ASSERT_EQ(bobsJoin.value("room_id").toString(), roomId);
    }

    // The use case is built on the moderator's own voice service, so the request goes out as that
    // party. An empty room stands for the fixture's roomId.
    Result<ModerationResult> moderate(CallParty &by, const QString &target, ModerationAction action, const QString &room = {}) {
        ApplyModerationUseCase useCase(*by.voice);
        return runTask(useCase.execute(room.isEmpty() ? roomId : room, target, action));
    }
    // A producer announced straight to the service: the lock is decided before the SFU sees it.
    QJsonObject produceRaw(CallParty &p, const QString &kind, const QJsonObject &appData) {
        // The RTP parameters are left empty on purpose, as a locked request is refused before they
        // matter. A request that is not locked may still fail for another reason, so callers
        // should look only for the MEDIA_LOCKED code.
        return payloadOf(request(*p.ws, QStringLiteral("voice.produce"),
                                 QJsonObject{{"room_id", roomId},
                                             {"transport_id", p.sendTransportId},
                                             {"kind", kind},
                                             {"rtp_parameters", QJsonObject{}},
                                             {"app_data", appData}}));
    }
    // Gives the payloads in order of arrival, as compact JSON text that a test can search or parse
    // again. The list is a snapshot, so a waiting condition has to call this anew each time it is
    // checked.
    QStringList framesOf(CallParty &p, const QString &type) {
        QStringList payloads;
        for (const QJsonObject &frame : p.frames)
            if (frame.value("type").toString() == type)
                payloads << QString::fromUtf8(QJsonDocument(frame.value("payload").toObject()).toJson(QJsonDocument::Compact));
        return payloads;
    }
};

// Each row expects its own refusal. Cid came into the space just as bob did and has no moderator's
// right either, yet his row expects NOT_FOUND: absence from the room is reported ahead of the
// missing right.
TEST_F(VoiceModerationServiceTest, OnlyAModeratorInTheRoomActsOnAnotherMember) {
    const struct {
        const char *what;
        CallParty *by;
        QString target;
        ModerationAction action;
        const char *code;
    } refused[] = {
        {"no right", bob.get(), ann->userId, ModerationAction::muteAudio, "PERMISSION_DENIED"},
        {"moderator outside the room", cid.get(), bob->userId, ModerationAction::kick, "NOT_FOUND"},
        {"target outside the room", ann.get(), cid->userId, ModerationAction::muteAudio, "NOT_FOUND"},
        {"oneself", ann.get(), ann->userId, ModerationAction::kick, "VALIDATION_ERROR"},
    };
    for (const auto &c : refused) {
        const Result<ModerationResult> result = moderate(*c.by, c.target, c.action);
        ASSERT_TRUE(result.isFailure()) << c.what;
        // The code is searched for within the error's text, so the wording around it is free to
        // change.
        EXPECT_TRUE(result.error().toString().contains(c.code)) << c.what << ": " << result.error().toString().toStdString();
    }
    // Frames reach bob through the event loop. Without this turn the two lists could be empty
    // merely because nothing had been delivered yet.
    pumpEvents();
    EXPECT_TRUE(framesOf(*bob, "voice.moderation_applied").isEmpty());
    EXPECT_TRUE(framesOf(*bob, "voice.kicked").isEmpty());
}

TEST_F(VoiceModerationServiceTest, TheTargetHearsTheMuteAndItsRemoval) {
    const Result<ModerationResult> muted = moderate(*ann, bob->userId, ModerationAction::muteAudio);
    ASSERT_TRUE(muted.isSuccess()) << muted.error().toString().toStdString();
    EXPECT_TRUE(muted.value().closedProducerIds.isEmpty()) << "bob sends nothing yet";
    // Ann's answer and bob's frame travel on different connections, so her success does not mean
    // that he has heard of it.
    ASSERT_TRUE(within(5000, [&] { return !framesOf(*bob, "voice.moderation_applied").isEmpty(); }));
    const QJsonObject applied = QJsonDocument::fromJson(framesOf(*bob, "voice.moderation_applied").first().toUtf8()).object();
    EXPECT_EQ(applied.value("action").toString(), "mute_audio");
    EXPECT_EQ(applied.value("target_user_id").toString(), bob->userId);
    EXPECT_EQ(applied.value("moderator_username").toString(), "ann");

    ASSERT_TRUE(moderate(*ann, bob->userId, ModerationAction::kick).isSuccess());
    // Waiting for ann's voice.left too means the room has announced the departure before its
    // participants are listed.
    ASSERT_TRUE(within(5000, [&] { return !framesOf(*bob, "voice.kicked").isEmpty() && !framesOf(*ann, "voice.left").isEmpty(); }));
    // This search relies on the compact form, which puts no space after the colon.
    EXPECT_TRUE(framesOf(*bob, "voice.kicked").first().contains("\"moderator_username\":\"ann\""));
    const QJsonArray inRoom = runTask(ann->voice->listParticipants(roomId));
    ASSERT_EQ(inRoom.size(), 1);
    EXPECT_EQ(inRoom.first().toObject().value("user_id").toString(), ann->userId);
}

TEST_F(VoiceModerationServiceTest, AMuteLocksThatMediaOfTheTargetUntilTheLockExpires) {
    setUp(*bob, bobsJoin);
    runTask(bob->media->produceAudio(), 20000);
    // Kept for two later checks: the mute must report exactly this producer as closed, and the
    // microphone opened after the lock must have another id.
    const std::optional<QString> firstMicrophone = bob->media->audioProducerId();
    ASSERT_TRUE(firstMicrophone.has_value());
    // Read before the mute. The test moves the clock itself, so the expiry can be compared exactly
    // with this time plus 60 seconds.
    const QDateTime mutedAt = clock.now();

    const Result<ModerationResult> muted = moderate(*ann, bob->userId, ModerationAction::muteAudio);
    ASSERT_TRUE(muted.isSuccess()) << muted.error().toString().toStdString();
    EXPECT_EQ(muted.value().closedProducerIds, QStringList{*firstMicrophone});
    ASSERT_TRUE(within(5000, [&] { return !framesOf(*bob, "voice.moderation_applied").isEmpty(); }));
    const QJsonObject applied = QJsonDocument::fromJson(framesOf(*bob, "voice.moderation_applied").first().toUtf8()).object();
    // Comparing parsed times checks the moment itself and not the way the service writes it.
    EXPECT_EQ(QDateTime::fromString(applied.value("lock_expires_at").toString(), Qt::ISODateWithMs), mutedAt.addSecs(60))
        << applied.value("lock_expires_at").toString().toStdString();
    // The service has already closed this producer, and here bob's own media is told so, before he
    // produces audio again.
    bob->media->closeProducersClosedByService({*firstMicrophone});

    // Only the muted media is locked: the screen's sound and the camera are not.
    const struct {
        const char *what;
        QString kind;
        QJsonObject appData;
        bool locked;
    } attempts[] = {
        {"microphone", "audio", {}, true},
        {"microphone of the camera source", "audio", {{"source", "camera"}}, true},
        {"screen sound", "audio", {{"source", "screen"}}, false},
        {"camera", "video", {}, false},
    };
    for (const auto &a : attempts) {
        const QJsonObject reply = produceRaw(*bob, a.kind, a.appData);
        // Both sides are booleans: a row with locked false passes on any reply whose code is not
        // MEDIA_LOCKED, even another error.
        EXPECT_EQ(reply.value("code").toString() == "MEDIA_LOCKED", a.locked)
            << a.what << ": " << QJsonDocument(reply).toJson(QJsonDocument::Compact).toStdString();
        if (a.locked) {
            // Only the beginning is compared, since the text goes on with the time the lock ends.
            EXPECT_TRUE(reply.value("error").toString().startsWith("микрофон заблокирован модератором до ")) << a.what;
        }
    }

    // A second before the end the lock still holds; at its end a new microphone goes out.
    clock.advance(59s);
    EXPECT_EQ(produceRaw(*bob, "audio", {}).value("code").toString(), "MEDIA_LOCKED");
    // 59 s and 1 s make exactly the 60 s of the lock, so the lock no longer holds at the very
    // moment it expires.
    clock.advance(1s);
    runTask(bob->media->produceAudio(), 20000);
    ASSERT_TRUE(bob->media->audioProducerId().has_value());
    EXPECT_NE(bob->media->audioProducerId(), firstMicrophone);
    // Ann's frames pile up over the whole test: the first announcement was bob's muted microphone,
    // so the new one makes two.
    ASSERT_TRUE(within(5000, [&] { return framesOf(*ann, "voice.new_producer").size() >= 2; })) << "ann hears the new microphone";

    // Bob's capture ends with the test: the media tests after it count the process's threads.
    runTask(bob->voice->leaveRoom(roomId));
    runTask(bob->media->reset());
}

} // namespace
