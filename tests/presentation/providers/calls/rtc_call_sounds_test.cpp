// Which call sound plays and stops at each moment of a call: the holder drives the sound service,
// whose requests this program's sound player serves with (recording) local players.
#include "rtc_call_fixture.h"

#include "../../../support/log_capture.h"

#include "core/utils/task.h"
#include "data/services/call_sound_player.h"
#include "data/services/soundboard/sound_player_service.h"

#include <QFileInfo>

#include <functional>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// Players that write what they were asked into one shared journal: "call.wav loop" or "enter.wav"
// when a file starts, "stop call.wav" when it is stopped while still playing.
class JournalledCallSoundPlayers final : public SoundPlayerFactory {
public:
    // One list for the players of the factory, so the order of starts and stops across different
    // players can be compared directly.
    QStringList journal;

    // The player keeps a reference to the journal, so this factory has to outlive the players it
    // hands out.
    std::unique_ptr<SoundPlayer> create() override { return std::make_unique<Player>(journal); }
    QList<SoundPlayerDevice> devices() override { return {{QStringLiteral("auto"), QStringLiteral("Default")}}; }

private:
    class Player final : public SoundPlayer {
    public:
        explicit Player(QStringList &journal) : m_journal(journal) {}
        void setAudioDevice(const QString &) override {}
        void setVolumePercent(double) override {}
        void setLooping(bool looping) override { m_looping = looping; }
        // Nothing is awaited here, so the start is journalled before the caller gets its task
        // back. The looping flag is read at this point: setLooping has to come before open, or a
        // ring would be written as "call.wav" without "loop".
        QCoro::Task<> open(QString path, std::optional<qint64>, std::optional<qint64>) override {
            m_file = QFileInfo(path).fileName();
            // A one-shot sound is short: it has ended by the next moment of the call.
            m_playing = m_looping && QFileInfo::exists(path);
            // The start is written even when the file does not exist. In that case m_playing stays
            // false, the later stop writes nothing, and a case expecting "stop call.wav" fails.
            m_journal << (m_looping ? m_file + " loop" : m_file);
            co_return;
        }
        void stop() override {
            // Stopping a one-shot or an already stopped player leaves no entry, so repeated stops
            // of one ring still give a single "stop call.wav".
            if (m_playing) m_journal << "stop " + m_file;
            m_playing = false;
        }
        bool isPlaying() const override { return m_playing; }

    private:
        QStringList &m_journal;
        QString m_file;
        bool m_looping = false;
        bool m_playing = false;
    };
};

// The factory is declared before the sound player that uses it, so it is destroyed after it.
struct CallSoundsTest : RtcCallFixture {
    JournalledCallSoundPlayers players;
    CallSoundPlayer player{players};
    LogCapture log;

    // Runs after the fixture's constructor, whose channel handler merely answers success and plays
    // nothing.
    CallSoundsTest() { player.serve(); }

    // The empty channel lists are loaded first, so "dm-1" is not known as a voice channel when the
    // direct call from another user arrives.
    void incomingCallFromBob() {
        voiceChannels({});
        frame("voice.room_created_notification",
              {{"room_id", "room-3"}, {"conversation_id", "dm-1"}, {"created_by", "bob"}, {"is_direct", true}});
    }
    // Stops short of settle(), so a case can let Bob join before the set-up has finished its last
    // wait.
    void callBob() {
        spawn(discard(holder->startCall(QStringLiteral("dm-1"), std::nullopt, QStringLiteral("Bob"))), "test call");
        pumpEvents();
    }
    // Takes the task by value, which keeps it alive in this coroutine's frame until it has
    // finished.
    static QCoro::Task<> discard(QCoro::Task<bool> task) { co_await std::move(task); }
};

struct CallSoundCase {
    const char *name;
    std::function<void(CallSoundsTest &)> steps;
    QStringList expected;
};

TEST_F(CallSoundsTest, EachMomentOfACallPlaysOrStopsItsSound) {
    const QList<CallSoundCase> cases{
        {"an incoming call rings until it is answered",
         [](CallSoundsTest &t) {
             t.incomingCallFromBob();
             t.holder->requestAccept();
             t.settle();
         },
         {"call.wav loop", "stop call.wav"}},
        {"an incoming call rings until it is declined",
         [](CallSoundsTest &t) {
             t.incomingCallFromBob();
             t.holder->requestDecline();
             pumpEvents();
         },
         {"call.wav loop", "stop call.wav"}},
        {"an incoming call rings until the caller gives up",
         [](CallSoundsTest &t) {
             t.incomingCallFromBob();
             t.frame("voice.room_ended_notification", {{"room_id", "room-3"}});
         },
         {"call.wav loop", "stop call.wav"}},
        {"an incoming call rings until it is missed",
         [](CallSoundsTest &t) {
             t.incomingCallFromBob();
             t.frame("voice.call_missed_notification", {{"room_id", "room-3"}, {"conversation_id", "dm-1"}, {"caller_id", "bob"}});
         },
         {"call.wav loop", "stop call.wav"}},
        {"an unanswered ring ends after a minute",
         [](CallSoundsTest &t) {
             // The clock is moved by hand, so the safety stop is reached without real waiting.
             t.incomingCallFromBob();
             t.clock.advance(CallSoundService::kRingtoneSafetyStop);
             pumpEvents();
         },
         {"call.wav loop", "stop call.wav"}},
        {"the caller hears the ringback until the other side joins",
         [](CallSoundsTest &t) {
             t.callBob();
             t.frame("voice.joined", {{"room_id", "room-1"}, {"user_id", "bob"}, {"username", "Bob"}});
             t.settle();
         },
         {"call.wav loop", "stop call.wav"}},
        {"the caller hears the ringback until hanging up",
         [](CallSoundsTest &t) {
             t.callBob();
             t.settle();
             t.holder->requestLeave();
             pumpEvents();
         },
         {"call.wav loop", "stop call.wav"}},
        {"a voice channel greets the user and the members who come and go",
         [](CallSoundsTest &t) {
             // The first "enter.wav" is the user's own join, the second is Bob's. One-shots count
             // as ended at once, so no "stop" entries appear between them.
             t.voiceChannels({QStringLiteral("voice-1")});
             spawn(CallSoundsTest::discard(t.holder->joinVoiceChannel(QStringLiteral("voice-1"))), "test join");
             t.settle();
             t.frame("voice.joined", {{"room_id", "room-1"}, {"user_id", "bob"}, {"username", "Bob"}});
             t.frame("voice.left", {{"room_id", "room-1"}, {"user_id", "bob"}});
         },
         {"enter.wav", "enter.wav", "exit.wav"}},
    };
    for (const CallSoundCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The journal and log are cleared after the old holder is gone, so whatever its teardown
        // writes is not counted in this case.
        startAfresh();
        players.journal.clear();
        log.clear();
        c.steps(*this);
        // Compares the whole list, so an extra, missing or misplaced sound fails the case.
        EXPECT_EQ(players.journal, c.expected);
        EXPECT_FALSE(player.isPlaying(QStringLiteral("ringtone"))) << "the ringtone outlived the ringing";
        EXPECT_FALSE(log.contains("FAILED")) << log.joined().toStdString();
        EXPECT_FALSE(log.contains("missing_plugin")) << log.joined().toStdString();
        // Leaves only after the comparison, so a sound made by leaving stays out of the expected
        // list, and the next case starts without a call.
        runTask(holder->leaveCall());
        settle();
    }
}

} // namespace
