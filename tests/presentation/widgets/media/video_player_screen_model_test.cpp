/*
 * Checks the state behind the full-screen video player, with fakes standing in for the player, the
 * shared audio and the file service. The first two tests call the free functions for keys and seek
 * targets directly; the others use a fixture whose factory gives the model a fake player and keeps
 * a raw pointer to it. A test opens the screen, sends it keys, or reports and failures through
 * that pointer, and compares the strings the fake recorded. Openings and refreshes finish through
 * the event loop, so pumpEvents() has to run before their results are checked.
 */
#include "presentation/widgets/media/video_player_screen_model.h"

#include "platform/video_player.h"
#include "presentation/services/media_playback_service.h"

#include "support/async_helpers.h"
#include "support/attachment_view_fakes.h"
#include "support/fake_audio_player.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;
using namespace std::chrono_literals;
using videoplayer::KeyAction;

// Shift and the keypad flag are ignored, as Shift+Space still toggles and a keypad arrow still
// seeks, while Control or Alt turns the key into no action. Auto-repeat wins over the key itself:
// a held Space gives none, or playback would flip on and off for as long as it is down.
TEST(VideoPlayerKeys, AFreshPressActsAndAHeldOrChordedKeyDoesNot) {
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool autoRepeat;
        KeyAction expected;
    } cases[] = {
        {Qt::Key_Space, Qt::NoModifier, false, KeyAction::togglePlay},
        {Qt::Key_K, Qt::NoModifier, false, KeyAction::none},
        {Qt::Key_Space, Qt::ShiftModifier, false, KeyAction::togglePlay},
        {Qt::Key_Left, Qt::NoModifier, false, KeyAction::seekBack},
        {Qt::Key_Right, Qt::NoModifier, false, KeyAction::seekForward},
        {Qt::Key_Right, Qt::KeypadModifier, false, KeyAction::seekForward},
        {Qt::Key_Escape, Qt::NoModifier, false, KeyAction::close},
        {Qt::Key_Right, Qt::NoModifier, true, KeyAction::none},  // held: one seek only
        {Qt::Key_Space, Qt::NoModifier, true, KeyAction::none},
        {Qt::Key_Right, Qt::ControlModifier, false, KeyAction::none},
        {Qt::Key_Space, Qt::AltModifier, false, KeyAction::none},
        {Qt::Key_F, Qt::NoModifier, false, KeyAction::none},
        {Qt::Key_Up, Qt::NoModifier, false, KeyAction::none},
        {Qt::Key_Return, Qt::NoModifier, false, KeyAction::none},
    };
    for (const Case &c : cases)
        EXPECT_EQ(videoplayer::keyAction(c.key, c.modifiers, c.autoRepeat), c.expected)
            << "key " << std::hex << c.key << " modifiers " << c.modifiers.toInt() << " repeat " << c.autoRepeat;
}

// A target is limited to the range from 0 to the duration, both ends included: 65 s in a 60 s
// video becomes 60 s, and -1 ms becomes 0. A duration of 0 stands for an unknown length and not
// for an empty video, so 5 s passes unchanged there.
TEST(VideoPlayerSeeks, TargetsStayInsideTheVideo) {
    struct Case {
        std::chrono::milliseconds target, duration, expected;
    } cases[] = {
        {30s, 60s, 30s},   {-3s, 60s, 0s},   {-1ms, 60s, 0ms}, {65s, 60s, 60s},
        {60s, 60s, 60s},   {0s, 60s, 0s},
        {5s, 0s, 5s},      // length not known yet: only the start bounds it
        {-5s, 0s, 0s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(videoplayer::clampedSeekTarget(c.target, c.duration), c.expected)
            << c.target.count() << " in " << c.duration.count();
}

namespace {

// The screen's state over a fake video player and the attachment views' fakes (the shared audio
// player, the file service).
class VideoPlayerScreen : public ::testing::Test, public AttachmentViewFakes {
public:
    // Points at the player made last, which belongs to whoever took it from the factory. It is
    // null until an opening has run the factory, so helpers that read it need open() first.
    FakeVideoPlayer *video = nullptr;
    int made = 0;
    VideoPlayerFactory players{[this] {
        ++made;
        auto p = std::make_unique<FakeVideoPlayer>();
        video = p.get();
        return p;
    }};
    // Borrows the factory and the fakes by address. It is declared after players so that the
    // factory is already built here and outlives the model on teardown.
    std::unique_ptr<VideoPlayerScreenModel> screen =
        std::make_unique<VideoPlayerScreenModel>(&players, &playback, &files);
    QObject output;

    // The properties and the output are set before open(), which reads them. The event pump at the
    // end lets the opening finish, so callers can check the player's calls at once.
    void open(const QString &fileId, const QString &url = "https://files.example/v1?sig=a") {
        screen->setProperty("fileId", fileId);
        screen->setProperty("fileName", "clip.mp4");
        screen->setProperty("url", url);
        screen->setVideoOutput(&output);
        screen->open();
        pumpEvents();
    }
    // Returns whether the screen took the key, which is not the same as whether it did anything: a
    // held arrow is taken without a seek.
    bool key(int k, bool autoRepeat = false) { return screen->handleKey(k, Qt::NoModifier, autoRepeat); }
    // The player's calls since the last look.
    QStringList calls() {
        QStringList c = video->calls;
        // Emptying the record makes the next comparison cover just what happened in between. Tests
        // also call this with the result dropped, to discard the calls of their setup.
        video->calls.clear();
        return c;
    }
};

} // namespace

TEST_F(VideoPlayerScreen, OpeningStopsTheSharedAudioAndPlaysTheAddressIntoTheView) {
    runTask(playback.playFromUrl("song", "https://files.example/song"));
    ASSERT_TRUE(playback.isPlaying());
    EXPECT_TRUE(screen->spinnerShown());  // buffering from the start

    open("v1");
    EXPECT_FALSE(playback.isPlaying());
    // The audio is let go of and not merely paused: no file stays active in the shared player.
    EXPECT_FALSE(playback.activeFileId());
    ASSERT_EQ(made, 1);
    EXPECT_EQ(video->output, &output);
    EXPECT_EQ(calls(), QStringList{"open https://files.example/v1?sig=a"});
    EXPECT_TRUE(screen->playing());
    EXPECT_FALSE(screen->spinnerShown());
    EXPECT_TRUE(screen->controlsVisible());

    screen->open();  // once only
    EXPECT_EQ(made, 1);
}

TEST_F(VideoPlayerScreen, KeysSeekFromTheLastReportedPositionInsideTheVideoAndWorkWithHiddenControls) {
    open("v1");
    calls();
    video->report(20s, 60s);
    // The bars are hidden before the first key, so the steps below run with no controls on screen.
    screen->toggleControls();
    ASSERT_FALSE(screen->controlsVisible());

    struct Step {
        std::chrono::milliseconds reported;  // the position the player last told
        int key;
        bool autoRepeat;
        QStringList expected;
    } steps[] = {
        {20s, Qt::Key_Right, false, {"seek 25000"}},
        {20s, Qt::Key_Right, true, {}},               // held: nothing more
        {20s, Qt::Key_Left, false, {"seek 15000"}},
        {3s, Qt::Key_Left, false, {"seek 0"}},
        {58s, Qt::Key_Right, false, {"seek 60000"}},
        {10s, Qt::Key_Space, false, {"toggle"}},
        {10s, Qt::Key_K, false, {}},
        {10s, Qt::Key_F, false, {}},
    };
    for (const Step &s : steps) {
        // Each step starts from a position of its own, so a seek made by the step before cannot
        // leak into the sum. At 58 s the right arrow aims at 63 s and is cut to the 60 s length,
        // giving "seek 60000"; at 3 s the left arrow aims at -2 s and gives "seek 0".
        video->report(s.reported, 60s);
        calls();
        key(s.key, s.autoRepeat);
        EXPECT_EQ(calls(), s.expected) << "key " << std::hex << s.key << " at " << std::dec << s.reported.count();
    }
    // Keys taken by the screen are not passed on, held ones included; others are.
    EXPECT_TRUE(key(Qt::Key_Right, true));
    EXPECT_FALSE(key(Qt::Key_F));

    QSignalSpy closing(screen.get(), &VideoPlayerScreenModel::closeRequested);
    EXPECT_TRUE(key(Qt::Key_Escape));
    // Escape does two things: it asks the host to close through the signal and stops the player
    // itself, without waiting for the host.
    EXPECT_EQ(closing.size(), 1);
    EXPECT_EQ(calls(), QStringList{"stop"});
}

// With no known length the bar gets a maximum of 1, so its range is never empty, and its value
// stays 0 even after 500 ms. The texts drop part seconds and show hours only from one hour up:
// 3599 s reads "59:59" and 3600 s reads "1:00:00". For a report of 70 s in 60 s the text still
// says "01:10", while the bar stops at 60000.
TEST_F(VideoPlayerScreen, TheSeekBarAndTimesFollowThePlayer) {
    open("v1");
    struct Case {
        std::chrono::milliseconds position, duration;
        double maximum, value;
        QString positionText, durationText;
    } cases[] = {
        {0ms, 0ms, 1, 0, "00:00", "00:00"},  // length not known yet
        {500ms, 0ms, 1, 0, "00:00", "00:00"},
        {61s, 3600s, 3600000, 61000, "01:01", "1:00:00"},
        {59min, 3599s, 3599000, 3540000, "59:00", "59:59"},
        {70s, 60s, 60000, 60000, "01:10", "01:00"},  // a report past the end keeps the bar at its end
    };
    for (const Case &c : cases) {
        video->report(c.position, c.duration);
        EXPECT_EQ(screen->seekMaximum(), c.maximum) << c.position.count();
        EXPECT_EQ(screen->seekValue(), c.value) << c.position.count();
        EXPECT_EQ(screen->positionText(), c.positionText);
        EXPECT_EQ(screen->durationText(), c.durationText);
    }
    // The bar's value in whole milliseconds; the buttons 10 s from the last reported position.
    const std::function<void()> moves[] = {
        [&] { screen->seekTo(12345.9); },
        [&] { screen->seekTo(90000); },
        [&] { screen->seekBy(-10000); },
        [&] { screen->seekBy(10000); },
    };
    QStringList seeks;
    for (const auto &move : moves) {
        // Reporting 8 s before each move gives the relative ones a fixed start: 8 s - 10 s falls
        // below zero and becomes 0, and 8 s + 10 s gives 18000. Of the absolute ones, 12345.9
        // loses its fraction without rounding up, and 90000 is cut to 60000.
        video->report(8s, 60s);
        calls();
        move();
        seeks << calls();
    }
    EXPECT_EQ(seeks, (QStringList{"seek 12345", "seek 60000", "seek 0", "seek 18000"}));
}

TEST_F(VideoPlayerScreen, OnlyATapShowsOrHidesTheBars) {
    open("v1");
    ASSERT_TRUE(screen->playing());
    // The fake clock jumps, so a hiding timer running on it would have fired by the next check
    // without any real waiting.
    clock.advance(10s);
    EXPECT_TRUE(screen->controlsVisible());  // no hiding on a timer while it plays

    screen->toggleControls();
    EXPECT_FALSE(screen->controlsVisible());
    // Keys, pausing, playing and seeking leave them hidden.
    video->report(20s, 60s);
    key(Qt::Key_Right);
    key(Qt::Key_Space);
    // Confirms that Space really paused the fake, so the visibility check further down covers a
    // pause and a resume.
    ASSERT_FALSE(screen->playing());
    key(Qt::Key_Space);
    screen->seekBy(10000);
    clock.advance(10s);
    EXPECT_FALSE(screen->controlsVisible());

    screen->toggleControls();
    EXPECT_TRUE(screen->controlsVisible());
    clock.advance(10s);
    EXPECT_TRUE(screen->controlsVisible());
}

TEST_F(VideoPlayerScreen, AnExpiredAddressIsReplacedAndPlaybackGoesOnWhereItStopped) {
    files.freshUrls["v1"] = QStringList{"https://files.example/v1?sig=b"};
    // Holds back the service's answer until release(), which opens a gap between the failure and
    // the new address in which further failures can arrive.
    files.hold = true;
    open("v1");
    calls();
    video->report(42s, 120s);

    video->fail("403 Forbidden");
    EXPECT_EQ(files.calls, QStringList{"fresh url v1"});
    EXPECT_TRUE(screen->spinnerShown());
    video->fail("403 Forbidden");  // a second report meanwhile changes nothing
    // An empty error text counts as a failure like any other, and it too must not start a second
    // request while one is waiting.
    video->fail("");
    EXPECT_EQ(files.calls, QStringList{"fresh url v1"});
    EXPECT_FALSE(screen->hasError());

    files.release();
    pumpEvents();
    // The order matters: the new address is opened first and the seek to the last reported 42 s
    // follows, as the position belongs to the newly opened video.
    EXPECT_EQ(calls(), (QStringList{"open https://files.example/v1?sig=b", "seek 42000"}));
    EXPECT_EQ(screen->currentUrl(), "https://files.example/v1?sig=b");
    EXPECT_FALSE(screen->hasError());
    EXPECT_FALSE(screen->spinnerShown());
}

// Without a limit, an address that opens but fails soon after would be refreshed forever. Failures
// therefore add up to kMaxRefreshesInRow, and the count drops back only after a retry or enough
// progress.
TEST_F(VideoPlayerScreen, RefreshesAreBoundedInARowAndTheCountStartsAgainOncePlaybackGoesOn) {
    files.urls["v1"] = "https://files.example/v1?sig=fresh";
    open("v1");
    video->report(5s, 120s);
    for (int i = 0; i < VideoPlayerScreenModel::kMaxRefreshesInRow; ++i) {
        video->fail("403 Forbidden");
        pumpEvents();
        ASSERT_FALSE(screen->hasError()) << "refresh " << i;
        // The first round gets 9 s beyond the 5 s where it failed, and later rounds report the
        // same 14 s again, so none of them makes enough progress to end the run.
        video->report(5s + 9s, 120s);  // not far enough past the point it resumed from
    }
    EXPECT_EQ(files.calls.size(), VideoPlayerScreenModel::kMaxRefreshesInRow);
    // One failure beyond the limit shows the error at once; the unchanged number of file calls
    // proves that no further address was asked for.
    video->fail("403 Forbidden");
    pumpEvents();
    EXPECT_TRUE(screen->hasError());
    EXPECT_EQ(files.calls.size(), VideoPlayerScreenModel::kMaxRefreshesInRow);
    EXPECT_EQ(screen->errorText(), "Не удалось воспроизвести видео");

    // A retry starts the count afresh; playing on well past the resume point does too.
    files.calls.clear();
    screen->retry();
    pumpEvents();
    EXPECT_FALSE(screen->hasError());
    // Two rounds more than the limit would end in the error if the count kept growing. Each round
    // fails at 20 s and then advances by exactly kProgressThatEndsARun, so reaching that distance
    // is enough to reset it.
    for (int i = 0; i < VideoPlayerScreenModel::kMaxRefreshesInRow + 2; ++i) {
        video->report(20s, 120s);
        video->fail("403 Forbidden");
        pumpEvents();
        video->report(20s + VideoPlayerScreenModel::kProgressThatEndsARun, 120s);
    }
    EXPECT_FALSE(screen->hasError());
    EXPECT_EQ(files.calls.size(), VideoPlayerScreenModel::kMaxRefreshesInRow + 2);
}

TEST_F(VideoPlayerScreen, WhenNoFreshAddressHelpsTheErrorViewShowsAndRetryOpensTheAddressAgain) {
    struct Case {
        const char *name;
        QString fileId;
        std::function<void(VideoPlayerScreen &)> arrange;
        QStringList fileCalls;
    } cases[] = {
        {"a clip has no file to ask about", "", [](VideoPlayerScreen &) {}, {}},
        {"the service gives no address", "v1", [](VideoPlayerScreen &) {}, {"fresh url v1"}},
        {"the fresh address is not a web address", "v1",
         [](VideoPlayerScreen &t) { t.files.freshUrls["v1"] = QStringList{"file:///etc/passwd"}; }, {"fresh url v1"}},
        {"the fresh address fails too", "v1",
         [](VideoPlayerScreen &t) {
             t.files.freshUrls["v1"] = QStringList{"https://files.example/v1?sig=b"};
             t.video->refuseWith = "404 Not Found";
         },
         {"fresh url v1"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Assigning into the same object clears the recorded calls and prepared addresses while
        // its location stays the same, so pointers to it remain valid.
        files = FakeAttachmentFiles();
        screen = std::make_unique<VideoPlayerScreenModel>(&players, &playback, &files);
        open(c.fileId);
        // Runs after the opening because one case reaches into the player, which does not exist
        // earlier. It also lets the first opening succeed, so the refusal hits the fresh address.
        c.arrange(*this);
        video->setBuffering(true);
        video->fail("Resource not found");
        pumpEvents();
        EXPECT_TRUE(screen->hasError());
        EXPECT_FALSE(screen->spinnerShown());  // the error view alone, though the player still buffers
        EXPECT_EQ(files.calls, c.fileCalls);

        // Retry opens the address last in use; an error after it may be refreshed again.
        video->refuseWith.reset();
        // Read before the retry, so that the expected call names the address the error left in
        // place.
        const QString current = screen->currentUrl();
        calls();
        screen->retry();
        pumpEvents();
        EXPECT_FALSE(screen->hasError());
        EXPECT_EQ(calls(), QStringList{"open " + current});
    }
}

TEST_F(VideoPlayerScreen, AnOpeningTheServiceRefusesIsRefreshedOnce) {
    // The tile's address expired before the screen opened it: the opening itself fails.
    files.freshUrls["v1"] = QStringList{"https://files.example/v1?sig=b"};
    files.hold = true;
    // Swaps the way players are made before the screen opens. The refusal has to be in place when
    // the player is created, as the very first opening must fail.
    players.make = [this] {
        auto p = std::make_unique<FakeVideoPlayer>();
        p->refuseWith = "403 Forbidden";
        video = p.get();
        return p;
    };
    screen->setProperty("fileId", "v1");
    screen->setProperty("url", "https://files.example/v1?sig=a");
    screen->open();
    pumpEvents();
    // The player's report of the failure and the failed opening count once: one fresh address.
    EXPECT_EQ(files.heldCount(), 1);
    // Cleared before the answer is released, so the second opening, on the fresh address, goes
    // through.
    video->refuseWith.reset();
    files.release();
    pumpEvents();
    EXPECT_EQ(files.calls, QStringList{"fresh url v1"});
    // Read without emptying, so both openings show in order. No seek follows the second, since no
    // position had been reported to go back to.
    EXPECT_EQ(video->calls, (QStringList{"open https://files.example/v1?sig=a", "open https://files.example/v1?sig=b"}));
    EXPECT_FALSE(screen->hasError());
}

TEST_F(VideoPlayerScreen, NothingOpensAfterTheScreenClosed) {
    files.freshUrls["v1"] = QStringList{"https://files.example/v1?sig=b"};
    files.hold = true;
    open("v1");
    video->fail("403 Forbidden");
    ASSERT_EQ(files.heldCount(), 1);
    screen->close();
    // Discards what closing itself recorded, so anything found after the release would come from
    // the late answer.
    calls();
    files.release();
    pumpEvents();
    EXPECT_TRUE(calls().isEmpty());
    // Nor does a model that is gone take the answer.
    files.hold = true;
    screen = std::make_unique<VideoPlayerScreenModel>(&players, &playback, &files);
    open("v1");
    video->fail("403 Forbidden");
    // The model is destroyed while its request is still held. Nothing is compared afterwards: the
    // check is that the released answer runs through without reaching the destroyed model.
    screen.reset();
    files.release();
    pumpEvents();
}

// A player is still made, as calls() reads its record, but it gets no open call. The empty file id
// leaves nothing to refresh, so the error shows straight away.
TEST_F(VideoPlayerScreen, AnAddressThatIsNotAWebAddressIsNeverOpened) {
    open("", "file:///home/user/secret.mp4");
    EXPECT_TRUE(calls().isEmpty());
    EXPECT_TRUE(screen->hasError());
}
