// Moderation by the user: the command each action sends, the refusals before anything is sent, the
// service's refusals and malformed replies, and what a success removes from the call.
#include "rtc_call_fixture.h"

using namespace vintorra;
using namespace vintorra::testing;

namespace {

struct ModerationTest : RtcCallFixture {
    std::optional<Pending<bool>> call;

    // In "voice-1" with bob, who sends his microphone and camera.
    void joinWithBob() {
        voiceChannels({QStringLiteral("voice-1")});
        call.emplace(holder->joinVoiceChannel(QStringLiteral("voice-1")));
        settle();
        ASSERT_EQ(status(), RtcCallStatus::active);
        frame("voice.joined", {{"room_id", "room-1"}, {"user_id", "bob"}, {"username", "Bob"}});
        frame("voice.new_producer", remoteProducer("bob-mic", "bob"));
        frame("voice.new_producer", remoteProducer("bob-cam", "bob", "video"));
        pumpEvents();
        ASSERT_EQ(holder->remoteProducers().size(), 2);
        ASSERT_TRUE(media.remoteStreams().contains("bob-mic"));
        ws.clearRequests();
    }
    void answerModeration(const QJsonObject &payload) {
        ws.replyWith("voice.moderation.apply", payload);
    }
    Result<ModerationResult> moderate(const QString &target, ModerationAction action) {
        return runTask(holder->applyModeration(target, action));
    }
    bool hasParticipant(const QString &userId) const {
        for (const RtcParticipant &x : holder->participants())
            if (x.userId == userId) return true;
        return false;
    }
};

TEST_F(ModerationTest, EachActionSendsItsWireNameForTheCurrentRoom) {
    joinWithBob();
    answerModeration({{"closed_producer_ids", QJsonArray{}}});
    const struct {
        ModerationAction action;
        const char *wire;
    } cases[] = {{ModerationAction::muteAudio, "mute_audio"},
                 {ModerationAction::muteVideo, "mute_video"},
                 {ModerationAction::muteScreen, "mute_screen"},
                 {ModerationAction::kick, "kick"}};
    for (const auto &c : cases) {
        ws.clearRequests();
        ASSERT_TRUE(moderate("bob", c.action).isSuccess()) << c.wire;
        const auto sent = ws.requestsOf("voice.moderation.apply");
        ASSERT_EQ(sent.size(), 1) << c.wire;
        EXPECT_EQ(*sent.first().payload,
                  (QJsonObject{{"room_id", "room-1"}, {"target_user_id", "bob"}, {"action", c.wire}}));
    }
}

TEST_F(ModerationTest, OutsideARoomOrWithoutATargetNothingIsSent) {
    const Result<ModerationResult> outside = moderate("bob", ModerationAction::muteAudio);
    ASSERT_TRUE(outside.isFailure());
    EXPECT_EQ(outside.error().toString(), "ValidationException: Не в звонке");

    joinWithBob();
    const Result<ModerationResult> noTarget = moderate(QString(), ModerationAction::kick);
    ASSERT_TRUE(noTarget.isFailure());
    EXPECT_EQ(noTarget.errorMessage(), "targetUserId не может быть пустым");
    EXPECT_EQ(ws.count("voice.moderation.apply"), 0);
    EXPECT_TRUE(hasParticipant("bob"));
}

// A refusal keeps its kind (the menu reads "PERMISSION_DENIED" or "NOT_FOUND" from it); a reply of
// the wrong shape fails as unknown. Either way the call keeps everything it had.
TEST_F(ModerationTest, RefusalsAndMalformedRepliesLeaveTheCallAsItWas) {
    joinWithBob();
    const struct {
        const char *name;
        QJsonObject reply;
        QString failure;
    } cases[] = {
        {"no right", {{"error", "not a moderator"}, {"code", "PERMISSION_DENIED"}},
         "PermissionException: not a moderator (code: PERMISSION_DENIED)"},
        {"lock as a number", {{"closed_producer_ids", QJsonArray{"bob-mic"}}, {"lock_expires_at", 5}}, "UnknownApiException"},
        {"ids not texts", {{"closed_producer_ids", QJsonArray{1, 2}}}, "UnknownApiException"},
    };
    for (const auto &c : cases) {
        answerModeration(c.reply);
        const Result<ModerationResult> result = moderate("bob", ModerationAction::kick);
        ASSERT_TRUE(result.isFailure()) << c.name;
        EXPECT_TRUE(result.error().toString().startsWith(c.failure)) << c.name << ": " << result.error().toString().toStdString();
        EXPECT_TRUE(hasParticipant("bob")) << c.name;
        EXPECT_EQ(holder->remoteProducers().size(), 2) << c.name;
    }
}

TEST_F(ModerationTest, ASuccessDropsTheClosedMediaAndARemovalTheParticipant) {
    joinWithBob();
    int changes = 0;
    QObject::connect(holder.get(), &RtcProvider::callChanged, [&changes] { ++changes; });

    // Muting: the listed producer and its stream go, the rest stays.
    answerModeration({{"room_id", "room-1"}, {"target_user_id", "bob"}, {"action", "mute_audio"},
                      {"closed_producer_ids", QJsonArray{"bob-mic"}}, {"lock_expires_at", "2026-01-01T10:00:00Z"}});
    const Result<ModerationResult> muted = moderate("bob", ModerationAction::muteAudio);
    ASSERT_TRUE(muted.isSuccess()) << muted.error().toString().toStdString();
    EXPECT_EQ(muted.value().closedProducerIds, QStringList{"bob-mic"});
    EXPECT_EQ(holder->remoteProducers().keys(), QStringList{"bob-cam"});
    EXPECT_FALSE(media.remoteStreams().contains("bob-mic"));
    EXPECT_TRUE(hasParticipant("bob"));
    EXPECT_GT(changes, 0);

    // A reply without the list changes no media.
    answerModeration({});
    ASSERT_TRUE(moderate("bob", ModerationAction::muteVideo).isSuccess());
    EXPECT_EQ(holder->remoteProducers().keys(), QStringList{"bob-cam"});

    // A removal whose reply lists nothing still takes bob and all his media out of the call.
    ASSERT_TRUE(moderate("bob", ModerationAction::kick).isSuccess());
    EXPECT_FALSE(hasParticipant("bob"));
    EXPECT_TRUE(holder->remoteProducers().isEmpty());
    EXPECT_FALSE(media.remoteStreams().contains("bob-cam"));
}

} // namespace
