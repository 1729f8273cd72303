// This program's side of the call sound channel: what it answers to each request, how sounds under
// one id replace each other, how it hands the channel back, and real playback on GStreamer into a
// fakesink (the machine has no sound server), the ringtone looping.
#include "data/infrastructure/media/gst/gst_sound_player.h"
#include "data/services/call_sound_player.h"
#include "data/services/call_sound_service.h"
#include "data/services/soundboard/sound_player.h"
#include "platform/method_channel.h"

#include "async_helpers.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// Players that only remember what they play; `live` lists the files of those not stopped.
struct ListedCallSoundPlayers final : SoundPlayerFactory {
    QStringList live;
    struct Player final : SoundPlayer {
        QStringList &live;
        QString file;
        explicit Player(QStringList &l) : live(l) {}
        ~Player() override { live.removeOne(file); }
        void setAudioDevice(const QString &) override {}
        void setVolumePercent(double) override {}
        void setLooping(bool) override {}
        QCoro::Task<> open(QString path, std::optional<qint64>, std::optional<qint64>) override {
            file = QFileInfo(path).fileName();
            live << file;
            co_return;
        }
        void stop() override { live.removeOne(file); }
        bool isPlaying() const override { return live.contains(file); }
    };
    std::unique_ptr<SoundPlayer> create() override { return std::make_unique<Player>(live); }
    QList<SoundPlayerDevice> devices() override { return {}; }
};

QVariantMap soundRequest(const char *asset, const char *id, bool loop = false) {
    return {{"asset", asset}, {"id", id}, {"loop", loop}};
}

// The error code of a request, or "ok".
QString answerTo(const QString &method, const QVariantMap &arguments) {
    try {
        runTask(MethodChannel(CallSoundService::channelName()).invokeMethod(method, arguments));
        return QStringLiteral("ok");
    } catch (const MethodChannelException &e) {
        return e.code();
    }
}

struct CallSoundPlayerTest : ::testing::Test {
    ~CallSoundPlayerTest() override { MethodChannel(CallSoundService::channelName()).setMethodCallHandler({}); }
};

TEST_F(CallSoundPlayerTest, RequestsAreAnsweredAndSoundsOfOneIdReplaceEachOther) {
    ListedCallSoundPlayers players;
    CallSoundPlayer player(players);
    player.serve();

    const struct {
        const char *method;
        QVariantMap arguments;
        const char *answer;
    } refused[] = {
        {"play", soundRequest("audio/ring.ogg", "ringtone"), "unknown_asset"},
        {"play", soundRequest("../../etc/passwd", "ringtone"), "unknown_asset"},
        {"play", soundRequest("audio/enter.mp3", ""), "bad_arguments"},
        {"stop", {}, "bad_arguments"},
        {"pause", soundRequest("audio/enter.mp3", "enter"), "not_implemented"},
    };
    for (const auto &r : refused) {
        SCOPED_TRACE(r.method + (" " + r.arguments.value("asset").toString().toStdString()));
        EXPECT_EQ(answerTo(r.method, r.arguments), r.answer);
    }
    EXPECT_TRUE(players.live.isEmpty()) << "a refused request plays nothing";

    EXPECT_EQ(answerTo("play", soundRequest("audio/call.mp3", "ringtone", true)), "ok");
    EXPECT_EQ(answerTo("play", soundRequest("audio/enter.mp3", "knock")), "ok");
    EXPECT_EQ(answerTo("play", soundRequest("audio/exit.mp3", "knock")), "ok");
    EXPECT_EQ(players.live, (QStringList{"call.wav", "exit.wav"})) << "the second knock replaced the first";
    EXPECT_EQ(answerTo("stop", {{"id", "ringtone"}}), "ok");
    EXPECT_EQ(answerTo("stop", {{"id", "ringtone"}}), "ok") << "stopping what is silent is no error";
    EXPECT_EQ(players.live, QStringList{"exit.wav"});
    EXPECT_FALSE(player.isPlaying("ringtone"));
    EXPECT_TRUE(player.isPlaying("knock"));
}

TEST_F(CallSoundPlayerTest, ThePlayerHandsTheChannelBackButNotAChannelTakenOver) {
    ListedCallSoundPlayers players;
    const MethodChannel channel(CallSoundService::channelName());
    {
        CallSoundPlayer player(players);
        player.serve();
        ASSERT_EQ(answerTo("play", soundRequest("audio/call.mp3", "ringtone", true)), "ok");
    }
    EXPECT_FALSE(channel.hasHandler());
    EXPECT_TRUE(players.live.isEmpty()) << "a closed player leaves no sound behind";

    {
        CallSoundPlayer player(players);
        player.serve();
        channel.setMethodCallHandler([](const MethodCall &) { return MethodResult::success(); });
    }
    EXPECT_TRUE(channel.hasHandler()) << "the host that took the channel over keeps it";
}

TEST_F(CallSoundPlayerTest, TheRingtonePlaysOnGStreamerUntilItIsStopped) {
    const auto real = createGstSoundPlayerFactory(QStringLiteral("fakesink sync=true"));
    CallSoundPlayer player(*real);
    player.serve();
    ASSERT_EQ(answerTo("play", soundRequest("audio/call.mp3", "ringtone", true)), "ok");
    ASSERT_EQ(answerTo("play", soundRequest("audio/enter.mp3", "enter")), "ok");
    ASSERT_TRUE(spinUntil([&] { return player.isPlaying("ringtone") && player.isPlaying("enter"); }));
    ASSERT_EQ(answerTo("stop", {{"id", "ringtone"}}), "ok");
    EXPECT_FALSE(player.isPlaying("ringtone"));
    EXPECT_TRUE(spinUntil([&] { return !player.isPlaying("enter"); })) << "a one-shot sound ends by itself";
}

TEST_F(CallSoundPlayerTest, ALoopingPlayerStartsItsFileAgainAtTheEnd) {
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
