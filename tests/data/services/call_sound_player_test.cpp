// This program's side of the call sound channel: what it answers to each request, how sounds under
// one id replace each other, and how it hands the channel back.
#include "data/services/call_sound_player.h"
#include "data/services/call_sound_service.h"
#include "data/services/soundboard/sound_player_service.h"
#include "platform/method_channel.h"

#include "async_helpers.h"
#include "call_sound_requests.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// Players that only remember what they play; `live` lists the files of those not stopped, `opened`
// each opening as "<output> <file>".
struct ListedCallSoundPlayers final : SoundPlayerFactory {
    // Kept in start order. A replayed file moves to the end, and a file playing in two players is
    // listed twice, so the lists compared below also catch a sound that was doubled.
    QStringList live;
    QStringList opened;
    struct Player final : SoundPlayer {
        QStringList &live;
        QStringList &opened;
        QString file;
        QString device;
        Player(QStringList &l, QStringList &o) : live(l), opened(o) {}
        // Dropping a player without calling stop() also ends its sound. After a stop() the entry
        // is already gone and removeOne finds nothing to remove.
        ~Player() override { live.removeOne(file); }
        // An empty name means the default output and is recorded as "auto". The device has to be
        // set before open(), because open() copies it into the `opened` entry.
        void setAudioDevice(const QString &name) override { device = name.isEmpty() ? QStringLiteral("auto") : name; }
        void setVolumePercent(double) override {}
        void setLooping(bool) override {}
        // Finishes without suspending, so the file is listed as soon as open() is called. Just the
        // file name is kept, which is why a request for audio/call.mp3 shows up as call.wav in the
        // expectations.
        QCoro::Task<> open(QString path, std::optional<qint64>, std::optional<qint64>) override {
            file = QFileInfo(path).fileName();
            live << file;
            opened << device + QLatin1Char(' ') + file;
            co_return;
        }
        void stop() override { live.removeOne(file); }
        bool isPlaying() const override { return live.contains(file); }
    };
    std::unique_ptr<SoundPlayer> create() override { return std::make_unique<Player>(live, opened); }
    QList<SoundPlayerDevice> devices() override { return {}; }
};

struct CallSoundPlayerTest : ::testing::Test {
    // The handler belongs to the channel name and not to a test object, so one left installed
    // would answer the next test's requests. The takeover test below does end with its own handler
    // still in place.
    ~CallSoundPlayerTest() override { MethodChannel(CallSoundService::channelName()).setMethodCallHandler({}); }
};

TEST_F(CallSoundPlayerTest, RequestsAreAnsweredAndSoundsOfOneIdReplaceEachOther) {
    ListedCallSoundPlayers players;
    CallSoundPlayer player(players);
    player.serve();

    // Each row breaks one rule: an asset outside the known set, a path that climbs out of the
    // assets, a known asset with an empty id, a stop without an id, and a method the channel does
    // not have.
    const struct {
        const char *method;
        QVariantMap arguments;
        const char *answer;
    } refused[] = {
        {"play", callSoundRequest("audio/ring.ogg", "ringtone"), "unknown_asset"},
        {"play", callSoundRequest("../../etc/passwd", "ringtone"), "unknown_asset"},
        {"play", callSoundRequest("audio/enter.mp3", ""), "bad_arguments"},
        {"stop", {}, "bad_arguments"},
        {"pause", callSoundRequest("audio/enter.mp3", "enter"), "not_implemented"},
    };
    for (const auto &r : refused) {
        // The inner parentheses build a std::string first; without them two plain C strings would
        // be added, which does not compile.
        SCOPED_TRACE(r.method + (" " + r.arguments.value("asset").toString().toStdString()));
        EXPECT_EQ(callSoundAnswer(r.method, r.arguments), r.answer);
    }
    EXPECT_TRUE(players.live.isEmpty()) << "a refused request plays nothing";

    EXPECT_EQ(callSoundAnswer("play", callSoundRequest("audio/call.mp3", "ringtone", true)), "ok");
    EXPECT_EQ(callSoundAnswer("play", callSoundRequest("audio/enter.mp3", "knock")), "ok");
    EXPECT_EQ(callSoundAnswer("play", callSoundRequest("audio/exit.mp3", "knock")), "ok");
    // Three sounds were started under two ids. enter.wav is gone because exit.wav took over the id
    // "knock", while the ringtone under its own id plays on.
    EXPECT_EQ(players.live, (QStringList{"call.wav", "exit.wav"})) << "the second knock replaced the first";
    EXPECT_EQ(callSoundAnswer("stop", {{"id", "ringtone"}}), "ok");
    EXPECT_EQ(callSoundAnswer("stop", {{"id", "ringtone"}}), "ok") << "stopping what is silent is no error";
    EXPECT_EQ(players.live, QStringList{"exit.wav"});
    // Playing is asked by id and not by file, so the knock still counts as playing although its
    // file changed.
    EXPECT_FALSE(player.isPlaying("ringtone"));
    EXPECT_TRUE(player.isPlaying("knock"));
}

TEST_F(CallSoundPlayerTest, ThePlayerHandsTheChannelBackButNotAChannelTakenOver) {
    ListedCallSoundPlayers players;
    const MethodChannel channel(CallSoundService::channelName());
    {
        // The inner scope destroys the player before the checks, since its destructor is what
        // gives up the handler and ends the looping sound.
        CallSoundPlayer player(players);
        player.serve();
        ASSERT_EQ(callSoundAnswer("play", callSoundRequest("audio/call.mp3", "ringtone", true)), "ok");
    }
    EXPECT_FALSE(channel.hasHandler());
    EXPECT_TRUE(players.live.isEmpty()) << "a closed player leaves no sound behind";

    {
        CallSoundPlayer player(players);
        player.serve();
        // Replaces the handler while the player is still alive. The player's destructor then has
        // to leave the channel alone, as clearing it would cut off the new host.
        channel.setMethodCallHandler([](const MethodCall &) { return MethodResult::success(); });
    }
    EXPECT_TRUE(channel.hasHandler()) << "the host that took the channel over keeps it";
}

// A player keeps the output it opened on: a new choice of output takes the looped ringtone along
// (played again there) and every sound after it, and leaves a short sound where it plays.
TEST_F(CallSoundPlayerTest, TheChosenOutputTakesTheRingtoneAlongAndEverySoundAfterIt) {
    ListedCallSoundPlayers players;
    CallSoundPlayer player(players);
    player.serve();
    ASSERT_EQ(callSoundAnswer("play", callSoundRequest("audio/call.mp3", "ringtone", true)), "ok");
    ASSERT_EQ(callSoundAnswer("play", callSoundRequest("audio/enter.mp3", "enter")), "ok");
    // "auto" appears because the player hands its output to each new sound even when none has been
    // chosen yet.
    EXPECT_EQ(players.opened, (QStringList{"auto call.wav", "auto enter.wav"}));

    player.setAudioDevice(QStringLiteral("headset"));
    EXPECT_EQ(players.opened, (QStringList{"auto call.wav", "auto enter.wav", "headset call.wav"}));
    // call.wav now stands last: its old player was removed and the ringtone was opened again on
    // the headset. enter.wav kept its place because it was not touched.
    EXPECT_EQ(players.live, (QStringList{"enter.wav", "call.wav"})) << "the ringtone rings twice, or the short sound was cut";
    EXPECT_TRUE(player.isPlaying("ringtone"));

    player.setAudioDevice(QStringLiteral("headset"));
    ASSERT_EQ(callSoundAnswer("play", callSoundRequest("audio/exit.mp3", "exit")), "ok");
    // The first three openings are skipped. Had the repeated choice restarted the ringtone,
    // "headset call.wav" would come before exit.wav here.
    EXPECT_EQ(players.opened.mid(3), QStringList{"headset exit.wav"}) << "the same choice again restarts nothing";

    ASSERT_EQ(callSoundAnswer("stop", {{"id", "ringtone"}}), "ok");
    // Going from the headset back to the default is a real change of output, so a ringtone still
    // remembered as looping would be opened a fifth time.
    player.setAudioDevice(QString());
    EXPECT_EQ(players.opened.size(), 4) << "a stopped ringtone came back with the new output";
    EXPECT_FALSE(player.isPlaying("ringtone"));
}

} // namespace
