// The call sounds really played on GStreamer, into a fakesink (the machine has no sound server):
// the ringtone until it is stopped, a one-shot sound to its end, the loop, and no playbin left.
#include "data/infrastructure/media/gst/gst_sound_player.h"
#include "data/infrastructure/media/gst/gst_support.h"
#include "data/services/call_sound_player.h"
#include "data/services/call_sound_service.h"
#include "data/services/soundboard/sound_player_service.h"
#include "platform/method_channel.h"
#include "support/async_helpers.h"
#include "support/call_sound_requests.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

struct CallSoundPlaybackTest : ::testing::Test {
    ~CallSoundPlaybackTest() override { MethodChannel(CallSoundService::channelName()).setMethodCallHandler({}); }
};

TEST_F(CallSoundPlaybackTest, TheRingtonePlaysOnGStreamerUntilItIsStopped) {
    const auto real = createGstSoundPlayerFactory(QStringLiteral("fakesink sync=true"));
    const int pipelinesBefore = gstmedia::livePipelineCount();
    {
        CallSoundPlayer player(*real);
        player.serve();
        ASSERT_EQ(callSoundAnswer("play", callSoundRequest("audio/call.mp3", "ringtone", true)), "ok");
        ASSERT_EQ(callSoundAnswer("play", callSoundRequest("audio/enter.mp3", "enter")), "ok");
        ASSERT_TRUE(spinUntil([&] { return player.isPlaying("ringtone") && player.isPlaying("enter"); }));
        ASSERT_EQ(callSoundAnswer("stop", {{"id", "ringtone"}}), "ok");
        EXPECT_FALSE(player.isPlaying("ringtone"));
        EXPECT_TRUE(spinUntil([&] { return !player.isPlaying("enter"); })) << "a one-shot sound ends by itself";
    }
    // Every sound's playbin goes with its player (a message kept on its bus would hold it).
    EXPECT_TRUE(spinUntil([&] { return gstmedia::livePipelineCount() == pipelinesBefore; }))
        << gstmedia::livePipelineCount() - pipelinesBefore << " playbins left";
}

TEST_F(CallSoundPlaybackTest, ALoopingPlayerStartsItsFileAgainAtTheEnd) {
    QTemporaryDir folder;
    const QString path = folder.filePath("enter.wav");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(callSoundWave("audio/enter.mp3"));
    file.close();
    const auto real = createGstSoundPlayerFactory(QStringLiteral("fakesink sync=true"));
    std::unique_ptr<SoundPlayer> looped = real->create();
    std::unique_ptr<SoundPlayer> once = real->create();
    looped->setLooping(true);
    Pending<void> loopedOpen(looped->open(path));
    Pending<void> onceOpen(once->open(path));
    ASSERT_TRUE(spinUntil([&] { return loopedOpen.done() && onceOpen.done(); }));
    // The file's length, twice over: the one-shot player ends, then a second one-shot run ends.
    ASSERT_TRUE(spinUntil([&] { return !once->isPlaying(); }));
    std::unique_ptr<SoundPlayer> again = real->create();
    Pending<void> againOpen(again->open(path));
    ASSERT_TRUE(spinUntil([&] { return againOpen.done() && !again->isPlaying(); }));
    EXPECT_TRUE(looped->isPlaying());
    looped->stop();
    EXPECT_FALSE(looped->isPlaying());
}

} // namespace
