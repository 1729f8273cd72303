/*
 * Checks what the sound service sends over the method channel and when it considers the ringtone
 * to be ringing. A handler installed by serve() records each request and answers with success,
 * while a manual clock drives the safety timer, so sixty seconds pass without waiting. The first
 * caller to start the ringtone owns it, and the tests follow that ownership through second starts,
 * stops and the timeout. Leaving out serve() gives the case in which nobody answers the channel.
 */
#include "data/services/call_sound_service.h"
#include "platform/method_channel.h"

#include "async_helpers.h"
#include "log_capture.h"
#include "manual_clock.h"

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

struct CallSoundServiceTest : ::testing::Test {
    // Declared before the service that is built on it, so the clock is created first and destroyed
    // last.
    ManualClock clock;
    CallSoundService sounds{clock};
    MethodChannel channel{CallSoundService::channelName()};
    QList<MethodCall> calls;

    // Called by each test that wants an answering side and not by the fixture itself, because the
    // last test needs the channel without a handler.
    void serve() {
        channel.setMethodCallHandler([this](const MethodCall &call) {
            calls.append(call);
            return MethodResult::success();
        });
    }
    ~CallSoundServiceTest() override { channel.setMethodCallHandler({}); }

    // Flattens a request into one comparable line. "loop" or "once" is added if the argument is
    // present at all; a stop carries neither asset nor loop, so it reads "stop ringtone " with a
    // trailing blank.
    QString callText(int i) const {
        const QVariantMap args = calls[i].arguments.toMap();
        return calls[i].method + " " + args.value("id").toString() + " " + args.value("asset").toString() +
               (args.contains("loop") ? (args.value("loop").toBool() ? " loop" : " once") : "");
    }
};

} // namespace

TEST_F(CallSoundServiceTest, RequestsOfEachSound) {
    serve();
    runTask(sounds.startRingtone(QStringLiteral("r1")));
    runTask(sounds.playEnterSound());
    runTask(sounds.playKnockSound());
    runTask(sounds.playExitSound());
    runTask(sounds.stopRingtone());
    ASSERT_EQ(calls.size(), 5);
    EXPECT_EQ(callText(0), "play ringtone audio/call.mp3 loop");
    EXPECT_EQ(callText(1), "play enter audio/enter.mp3 once");
    EXPECT_EQ(callText(2), "play knock audio/enter.mp3 once");
    EXPECT_EQ(callText(3), "play exit audio/exit.mp3 once");
    EXPECT_EQ(callText(4), "stop ringtone ");
}

TEST_F(CallSoundServiceTest, OnlyTheOwnerOrAStopWithoutRoomSilencesTheRingtone) {
    serve();
    LogCapture log;
    runTask(sounds.startRingtone(QStringLiteral("A")));
    runTask(sounds.startRingtone(QStringLiteral("B")));  // already ringing: owner and timer stay
    EXPECT_EQ(sounds.ringtoneOwner(), "A");
    // The second start sent no request: the ringtone was already playing.
    EXPECT_EQ(calls.size(), 1);

    // Room B started second and did not become owner, so its stop must not silence A's call.
    runTask(sounds.stopRingtone(QStringLiteral("B")));
    EXPECT_TRUE(sounds.isRinging());
    EXPECT_TRUE(log.contains("stopRingtone ignored (roomId=B != owner=A)"));
    runTask(sounds.stopRingtone(QStringLiteral("A")));
    EXPECT_FALSE(sounds.isRinging());
    EXPECT_EQ(calls.last().method, "stop");

    runTask(sounds.startRingtone(QStringLiteral("C")));
    runTask(sounds.stopRingtone());
    EXPECT_FALSE(sounds.isRinging());
    // Stopping also cancels the safety timer; a leftover one could end a later ringtone early.
    EXPECT_EQ(clock.activeTimerCount(), 0);
}

TEST_F(CallSoundServiceTest, ARingtoneNobodyStopsEndsAfterSixtySeconds) {
    serve();
    runTask(sounds.startRingtone(QStringLiteral("A")));
    clock.advance(59s);
    EXPECT_TRUE(sounds.isRinging());
    // A second start while ringing does not restart the safety timer.
    runTask(sounds.startRingtone(QStringLiteral("B")));
    // Completes 60 s since A's start but just 1 s since B's, so a timer restarted by B would still
    // be running.
    clock.advance(1s);
    pumpEvents();
    EXPECT_FALSE(sounds.isRinging());
    EXPECT_EQ(calls.last().method, "stop");
    EXPECT_FALSE(sounds.ringtoneOwner().has_value());
}

// A start that fails must leave no owner and no timer behind, otherwise the service would believe
// it is ringing and refuse the next start.
TEST_F(CallSoundServiceTest, WithoutANativeSideEverySoundLogsOneLineAndNothingRings) {
    LogCapture log;
    runTask(sounds.startRingtone(QStringLiteral("A")));
    EXPECT_FALSE(sounds.isRinging());
    EXPECT_FALSE(sounds.ringtoneOwner().has_value());
    EXPECT_EQ(clock.activeTimerCount(), 0);
    EXPECT_EQ(log.count("FAILED to start ringtone"), 1);
    runTask(sounds.stopRingtone());
    EXPECT_EQ(log.count("stopping ringtone"), 0);  // nothing was ringing, nothing is sent
    for (auto play : {&CallSoundService::playEnterSound, &CallSoundService::playKnockSound, &CallSoundService::playExitSound})
        runTask((sounds.*play)());
    EXPECT_EQ(log.count("failed to play enter sound"), 1);
    EXPECT_EQ(log.count("failed to play knock sound"), 1);
    EXPECT_EQ(log.count("failed to play exit sound"), 1);
}
