#include "presentation/services/media_playback_service.h"

#include "domain/events/call_events.h"
#include "support/async_helpers.h"
#include "support/fake_audio_player.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;
using namespace std::chrono_literals;

namespace {

class SharedAudio : public ::testing::Test {
protected:
    EventBus bus;
    FakeAudioPlayer *player = nullptr;  // owned by the service once made
    int made = 0;
    MediaPlaybackService service{bus, [this] {
                                     ++made;
                                     auto p = std::make_unique<FakeAudioPlayer>();
                                     player = p.get();
                                     return p;
                                 }};
    QSignalSpy active{&service, &MediaPlaybackService::activeFileIdChanged};

    QStringList announced() {
        QStringList ids;
        for (const auto &args : active) ids << args.at(0).toString();
        active.clear();
        return ids;
    }
    void play(const QString &id) { runTask(service.playFromUrl(id, "https://files.example/" + id)); }
};

} // namespace

TEST_F(SharedAudio, NothingExistsBeforeTheFirstPlay) {
    EXPECT_FALSE(service.isPlaying());
    EXPECT_EQ(service.position(), 0ms);
    EXPECT_EQ(service.duration(), 0ms);
    EXPECT_FALSE(service.activeFileId());
    service.stop();
    EXPECT_EQ(announced(), QStringList{""});
    EXPECT_EQ(made, 0);
}

TEST_F(SharedAudio, ASecondFileStopsTheFirstBeforeItStarts) {
    play("a");
    // Whatever played before (here nothing) is stopped first.
    EXPECT_EQ(player->calls, (QStringList{"stop", "open https://files.example/a"}));
    EXPECT_EQ(announced(), QStringList{"a"});
    EXPECT_TRUE(service.isPlaying());

    play("b");
    EXPECT_EQ(player->calls, (QStringList{"stop", "open https://files.example/a", "stop", "open https://files.example/b"}));
    EXPECT_EQ(announced(), QStringList{"b"});
    EXPECT_EQ(service.activeFileId(), "b");
    EXPECT_EQ(made, 1);  // one player for every file
}

TEST_F(SharedAudio, TheSameFileIsLeftPlayingOrOpenedAnewWhenPaused) {
    play("a");
    player->calls.clear();
    play("a");  // playing: nothing
    EXPECT_TRUE(player->calls.isEmpty());

    service.playOrPause();  // paused
    EXPECT_FALSE(service.isPlaying());
    player->calls.clear();
    play("a");  // paused: opened again from the start, without a stop
    EXPECT_EQ(player->calls, QStringList{"open https://files.example/a"});
    EXPECT_TRUE(service.isPlaying());
}

TEST_F(SharedAudio, ForwardsThePlayersReports) {
    play("a");
    QSignalSpy playing(&service, &MediaPlaybackService::playingChanged);
    QSignalSpy position(&service, &MediaPlaybackService::positionChanged);
    QSignalSpy duration(&service, &MediaPlaybackService::durationChanged);
    QSignalSpy completed(&service, &MediaPlaybackService::completedChanged);
    player->report(1500ms, 30s);
    service.seek(20s);
    player->finish();
    EXPECT_EQ(duration.count(), 1);
    EXPECT_EQ(duration.first().at(0).toLongLong(), 30000);
    ASSERT_EQ(position.count(), 2);
    EXPECT_EQ(position.at(1).at(0).toLongLong(), 20000);
    EXPECT_EQ(service.position(), 20s);
    ASSERT_EQ(playing.count(), 1);
    EXPECT_FALSE(playing.first().at(0).toBool());
    ASSERT_EQ(completed.count(), 1);
    EXPECT_TRUE(completed.first().at(0).toBool());
}

// What stops the audio from outside: the call screen opening, and the user signing out (the next
// user must not hear the last one's message).
TEST_F(SharedAudio, TheCallScreenAndASignOutStopTheAudio) {
    const std::pair<const char *, std::function<void()>> stoppers[] = {
        {"call screen", [&] { bus.emit(OpenCallScreenEvent("room", "c1")); }},
        {"sign-out", [&] { runTask(service.resetForSignOut()); }},
    };
    for (const auto &[name, stopIt] : stoppers) {
        SCOPED_TRACE(name);
        play("a");
        ASSERT_TRUE(service.isPlaying());
        announced();
        stopIt();
        pumpEvents();
        EXPECT_FALSE(service.isPlaying());
        EXPECT_EQ(player->calls.last(), "stop");
        EXPECT_EQ(announced(), QStringList{""});
        EXPECT_FALSE(service.activeFileId());
    }
}

TEST_F(SharedAudio, FailuresReachTheCallerAndNonWebAddressesAreRefused) {
    for (const char *address : {"file:///home/u/a.ogg", "/tmp/a.ogg", "javascript:alert(1)", ""}) {
        SCOPED_TRACE(address);
        EXPECT_THROW(runTask(service.playFromUrl("x", address)), std::invalid_argument);
    }
    EXPECT_EQ(made, 0);
    EXPECT_TRUE(announced().isEmpty());

    play("a");
    player->refuseWith = QStringLiteral("no such media");
    EXPECT_THROW(play("b"), std::runtime_error);
    // The new file stays the active one, as its card reports the failure itself.
    EXPECT_EQ(service.activeFileId(), "b");
}

TEST_F(SharedAudio, AStopDuringAnOpeningLeavesNoFileActive) {
    play("a");
    player->holdOpens = true;
    Pending<void> opening(service.playFromUrl("b", "https://files.example/b"));
    EXPECT_EQ(service.activeFileId(), "b");
    service.stop();
    player->releaseOpen();
    pumpEvents();
    EXPECT_TRUE(opening.done());
    EXPECT_FALSE(service.activeFileId());
    EXPECT_FALSE(service.isPlaying());
}

// A failure the player reports once the file plays (the output cannot be opened, the stream
// breaks): the player is stopped, the file stays active, the failure is told once however often
// the player reports it; a toggle then opens the address anew, as a failed player plays nothing.
// An opening's own failure is told to its caller only.
TEST_F(SharedAudio, AFailureWhilePlayingStopsThePlayerAndATogglePlaysTheFileAnew) {
    play("a");
    announced();
    QSignalSpy failed(&service, &MediaPlaybackService::playbackFailed);
    player->calls.clear();
    player->fail("Could not open audio device for playback");
    player->fail("Internal data stream error");
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed.first().at(0).toString(), "a");
    EXPECT_FALSE(service.isPlaying());
    EXPECT_TRUE(service.hasFailed());
    EXPECT_EQ(player->calls, QStringList{"stop"});
    EXPECT_EQ(service.activeFileId(), "a");
    EXPECT_TRUE(announced().isEmpty());

    player->calls.clear();
    service.playOrPause();
    pumpEvents();
    EXPECT_EQ(player->calls, QStringList{"open https://files.example/a"});
    EXPECT_TRUE(service.isPlaying());
    EXPECT_FALSE(service.hasFailed());
    EXPECT_EQ(failed.count(), 1);

    // Refused on the way in: the caller hears it, no failure report; the toggle tries again.
    player->refuseWith = QStringLiteral("no such media");
    EXPECT_THROW(play("b"), std::runtime_error);
    EXPECT_EQ(failed.count(), 1);
    player->calls.clear();
    service.playOrPause();
    pumpEvents();
    EXPECT_EQ(player->calls, QStringList{"open https://files.example/b"});
    ASSERT_EQ(failed.count(), 2);  // refused again: nobody else would hear of it
    EXPECT_EQ(failed.last().at(0).toString(), "b");

    // A stop ends the failed state: nothing is reopened behind it.
    service.stop();
    player->refuseWith.reset();
    player->calls.clear();
    service.playOrPause();
    EXPECT_EQ(player->calls, QStringList{"toggle"});
}
