/*
 * Drives the real QML of the video screen offscreen, with fake services behind it. The first
 * fixture puts the fakes into the service locator and then loads the screen on its own; the
 * derived one loads a page with the full-screen layer and opens the screen through the launcher.
 * Clicks and keys go in through the harness, and results are read from named items and from the
 * calls the fake player recorded. Both the event queue and the scene must settle between an action
 * and its check.
 */
#include "presentation/widgets/media/video_player_screen_model.h"
#include "presentation/services/full_screen_host.h"
#include "presentation/widgets/media/video_player_launcher.h"

#include "core/di/service_locator.h"
#include "platform/video_player.h"
#include "presentation/services/media_playback_service.h"

#include "qml_harness.h"
#include "support/async_helpers.h"
#include "support/attachment_view_fakes.h"
#include "support/fake_audio_player.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QQuickItem>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;
using namespace std::chrono_literals;

namespace {

// The full-screen player in the offscreen harness over a fake video player, the fake shared audio
// player and a fake file service.
class VideoPlayerScreenView : public ::testing::Test, public AttachmentViewFakes {
protected:
    // A guarded pointer that turns null when the player is destroyed, which lets a test check that
    // the player is gone with its screen.
    QPointer<FakeVideoPlayer> video;
    VideoPlayerFactory players{[this] {
        auto p = std::make_unique<FakeVideoPlayer>();
        video = p.get();
        return p;
    }};
    std::unique_ptr<QmlHarness> harness;

    // The locator is emptied first, so nothing from an earlier test remains, and holds the fakes
    // before any QML is loaded. The factory stays a member of this fixture and is only lent to the
    // locator.
    void SetUp() override {
        auto &locator = ServiceLocator::instance();
        locator.reset();
        registerInto(locator);
        locator.registerSingleton<VideoPlayerFactory>(borrowed(players));
        harness = std::make_unique<QmlHarness>();
    }
    void TearDown() override {
        // The harness goes first, so the QML items are destroyed while the services they use are
        // still registered.
        harness.reset();
        ServiceLocator::instance().reset();
    }

    QQuickItem *show(const QString &fileId, const QString &fileName = "Отпуск на море.mp4") {
        QQuickItem *root = harness->load("presentation/widgets/media/VideoPlayerScreen.qml",
                                         {{"url", "https://files.example/v1?sig=a"}, {"fileId", fileId}, {"fileName", fileName}},
                                         QSize(960, 600));
        // ASSERT_TRUE cannot be used in a function that returns a value, so a failed load is
        // recorded here with the QML errors, and callers assert on the returned root to stop.
        EXPECT_TRUE(root) << harness->errors().toStdString();
        settle();
        return root;
    }
    void settle() {
        // Several rounds are run because handling an event can change the scene, and a changed
        // scene can queue further events.
        for (int i = 0; i < 3; ++i) {
            pumpEvents();
            harness->settle();
        }
    }
    bool shown(const char *name) { return harness->isShown(name); }
    QStringList calls() {
        QStringList c = video->calls;
        video->calls.clear();
        return c;
    }
    void heldKey(int key) {
        // The last argument marks the press as an auto-repeat. The event is built by hand and sent
        // straight to the window, as a key held down would arrive.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(), true);
        QGuiApplication::sendEvent(harness->window(), &press);
        settle();
    }
};

} // namespace

TEST_F(VideoPlayerScreenView, PlaysIntoItsOwnViewWithBarsThatATapShowsOrHides) {
    runTask(playback.playFromUrl("song", "https://files.example/song"));
    ASSERT_TRUE(show("v1"));
    ASSERT_TRUE(video);
    EXPECT_FALSE(playback.isPlaying()) << "the shared audio stops when the screen opens";
    EXPECT_EQ(calls(), QStringList{"open https://files.example/v1?sig=a"});
    // The video must be drawn into the screen's own output item, so the two are compared as the
    // same object.
    EXPECT_EQ(video->output, harness->find("videoOutput"));
    video->report(61s, 3600s);
    settle();
    EXPECT_EQ(harness->property("videoTitle", "text").toString(), "Отпуск на море.mp4");
    EXPECT_EQ(harness->property("videoPosition", "text").toString(), "01:01");
    EXPECT_EQ(harness->property("videoDuration", "text").toString(), "1:00:00");
    EXPECT_EQ(harness->property("videoSeekBar", "value").toDouble(), 61000);
    EXPECT_EQ(harness->property("videoSeekBar", "to").toDouble(), 3600000);
    EXPECT_TRUE(shown("videoTopBar"));
    EXPECT_TRUE(shown("videoControls"));
    EXPECT_FALSE(shown("videoSpinner"));
    EXPECT_FALSE(shown("videoError"));
    harness->saveForReview("video-player-controls");

    clock.advance(10s);
    settle();
    EXPECT_TRUE(shown("videoControls")) << "the bars stay while it plays";
    // The click lands on the root, away from any button, and so counts as a tap on the picture.
    harness->click(harness->root());  // a tap on the picture hides them
    EXPECT_FALSE(shown("videoTopBar"));
    EXPECT_FALSE(shown("videoControls"));
    harness->saveForReview("video-player-playing");
    harness->click(harness->root());  // and brings them back
    EXPECT_TRUE(shown("videoControls"));

    video->setBuffering(true);
    settle();
    EXPECT_TRUE(shown("videoSpinner"));
}

TEST_F(VideoPlayerScreenView, KeysAndButtonsDriveThePlayer) {
    ASSERT_TRUE(show("v1"));
    video->report(20s, 60s);
    calls();
    harness->key(Qt::Key_Right);
    heldKey(Qt::Key_Right);  // held: no second seek
    // Puts the position back to 20 s, so the left arrow is measured from there and gives 15000
    // whatever the earlier seek did. From 2 s the same key would reach -3 s and is held at 0.
    video->report(20s, 60s);
    harness->key(Qt::Key_Left);
    video->report(2s, 60s);
    harness->key(Qt::Key_Left);
    harness->key(Qt::Key_Space);
    EXPECT_EQ(calls(), (QStringList{"seek 25000", "seek 15000", "seek 0", "toggle"}));

    // The buttons do the same; a click on a bar never hides the bars.
    video->report(20s, 60s);
    harness->click("videoForward10");
    video->report(20s, 60s);
    harness->click("videoBack10");
    harness->click("videoPlayPause");
    // The buttons move by 10 s where the arrow keys move by 5 s: from 20 s they give 30000 and
    // 10000.
    EXPECT_EQ(calls(), (QStringList{"seek 30000", "seek 10000", "toggle"}));
    EXPECT_TRUE(shown("videoControls"));
    // Focus stayed with the screen, so the keys still reach it after the clicks.
    harness->key(Qt::Key_Space);
    EXPECT_EQ(calls(), QStringList{"toggle"});

    QSignalSpy closing(harness->root(), SIGNAL(closeRequested()));
    harness->key(Qt::Key_Escape);
    EXPECT_EQ(closing.size(), 1);
    EXPECT_EQ(calls(), QStringList{"stop"});
}

// The button only has to raise the signal; taking the screen away is left to whoever hosts it.
TEST_F(VideoPlayerScreenView, TheCloseButtonAsksTheHostToClose) {
    ASSERT_TRUE(show("v1"));
    QSignalSpy closing(harness->root(), SIGNAL(closeRequested()));
    harness->click("videoClose");
    EXPECT_EQ(closing.size(), 1);
}

TEST_F(VideoPlayerScreenView, AClipThatFailsShowsTheErrorViewAndRetries) {
    // An empty file id means there is no file to ask a fresh address for, so the first failure
    // leads directly to the error view.
    ASSERT_TRUE(show("", "Мем"));
    calls();
    // Buffering is left on to prove that the error view hides the spinner even while the player
    // still reports loading.
    video->setBuffering(true);
    video->fail("Resource not found");
    settle();
    EXPECT_TRUE(shown("videoError"));
    EXPECT_FALSE(shown("videoSpinner"));
    EXPECT_FALSE(shown("videoOutput"));
    EXPECT_FALSE(shown("videoControls"));
    EXPECT_TRUE(shown("videoTopBar")) << "the way out stays";
    EXPECT_TRUE(files.calls.isEmpty());
    harness->saveForReview("video-player-error");

    harness->click("videoRetry");
    EXPECT_EQ(calls(), QStringList{"open https://files.example/v1?sig=a"});
    EXPECT_FALSE(shown("videoError"));
    EXPECT_TRUE(shown("videoOutput"));
}

namespace {

// The player as the window shows it: opened through the full-screen layer.
class VideoPlayerLayerTest : public VideoPlayerScreenView {
protected:
    QQuickItem *page = nullptr;
    // The base setup has to run first, as it creates the harness that loads this page. A fade of 0
    // lets the layer close without an animation to wait for, and a failed assertion here keeps the
    // test body from running.
    void SetUp() override {
        VideoPlayerScreenView::SetUp();
        page = harness->loadInline("Item {\n"
                                   "    readonly property Item screen: layer.screenItem\n"
                                   "    FullScreenDialogHost { id: layer; fadeDuration: 0 }\n"
                                   "}\n",
                                   QSize(960, 600));
        ASSERT_TRUE(page) << harness->errors().toStdString();
    }
    // Gives null while the layer shows nothing, which is how the test sees that the screen has
    // been removed.
    QQuickItem *screenItem() const { return page->property("screen").value<QQuickItem *>(); }
};

} // namespace

TEST_F(VideoPlayerLayerTest, OpensOverTheWindowAndEscapeClosesTheLayerAndStopsThePlayer) {
    FullScreenHost &host = getIt<FullScreenHost>();
    EXPECT_FALSE(VideoPlayerLauncher::showFile("v1", "clip.mp4", "")) << "no address, nothing opens";
    EXPECT_FALSE(host.shown());

    ASSERT_TRUE(VideoPlayerLauncher::showClip("Кот", "https://media.example/cat.mp4"));
    settle();
    ASSERT_TRUE(screenItem());
    ASSERT_TRUE(video);
    EXPECT_EQ(calls(), QStringList{"open https://media.example/cat.mp4"});
    EXPECT_EQ(screenItem()->property("fileName").toString(), "Кот");
    EXPECT_EQ(screenItem()->property("fileId").toString(), "");
    // Escape is delivered through the focused item, so the screen must have taken focus on
    // opening, without a click first.
    EXPECT_TRUE(screenItem()->hasActiveFocus());

    QSignalSpy closed(&host, &FullScreenHost::closed);
    harness->key(Qt::Key_Escape);
    settle();
    // One key press goes the whole way: the screen asks to close, the host reports it once, and
    // the screen item and its player are both destroyed.
    EXPECT_EQ(closed.size(), 1);
    EXPECT_FALSE(host.shown());
    EXPECT_FALSE(screenItem());
    EXPECT_FALSE(video) << "the player goes with the screen";
}
