/*
 * Plays small generated GIFs through the player and checks which frames appear and when. The
 * fixture writes files to a temporary directory and records the top-left colour of every non-null
 * frame the player announces. Loading finishes asynchronously, so tests spin until it settles;
 * after that, frame time passes only when the manual clock is advanced, which makes delays exact
 * to the millisecond. A test therefore loads, waits, then advances the clock and reads the
 * recorded colours.
 */
#include "presentation/widgets/messages/looping_gif_player.h"

#include "support/async_helpers.h"
#include "support/gif_bytes.h"
#include "support/image_bytes.h"
#include "support/manual_clock.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

class GifPlayback : public ::testing::Test {
protected:
    QTemporaryDir dir;
    ManualClock clock;
    // Holds on to the clock, so it must be declared after it: members are destroyed in reverse
    // order and the player has to go first.
    LoopingGifPlayer player{clock};
    QList<QColor> shown;  // the colour of every frame put on screen, in order

    void SetUp() override {
        // The player is sender and context at once, so the connection ends with it. Null frames
        // are skipped, which keeps the clearing of the picture out of the record; the test frames
        // are of one colour, so one pixel identifies them.
        QObject::connect(&player, &LoopingGifPlayer::frameChanged, &player, [this] {
            if (!player.frame().isNull()) shown << player.frame().pixelColor(0, 0);
        });
    }

    // The file is flushed and closed when the local QFile goes out of scope, before the caller can
    // hand the path to the player.
    QString write(const QString &name, const QByteArray &bytes) {
        const QString path = dir.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }
    // Returns void because ASSERT_TRUE needs it. A failed wait leaves only this helper, and the
    // calling test goes on.
    void loadAndSettle(const QString &path) {
        player.load(path);
        ASSERT_TRUE(spinUntil([&] { return !player.isLoading() || player.hasError(); }));
    }
};

const QColor kFrameRed(255, 0, 0), kFrameGreen(0, 255, 0), kFrameBlue(0, 0, 255);

} // namespace

TEST_F(GifPlayback, FramesFollowTheirOwnDelaysAndLoopForever) {
    // 20 ms, 0 ms (shown 100 ms), 50 ms.
    loadAndSettle(write("a.gif", animatedGif({{kFrameRed, 2}, {kFrameGreen, 0}, {kFrameBlue, 5}})));
    EXPECT_FALSE(player.hasError());
    EXPECT_EQ(player.frameCount(), 3);
    // The first frame is shown by the load itself, before the clock has moved.
    EXPECT_EQ(shown, QList<QColor>{kFrameRed});

    // Each delay is tested from both sides: nothing new at 19 ms, the next frame at 20; nothing at
    // 99 ms, the next at 100.
    clock.advance(19ms);
    EXPECT_EQ(shown.size(), 1);
    clock.advance(1ms);
    EXPECT_EQ(shown.last(), kFrameGreen);
    clock.advance(99ms);
    EXPECT_EQ(shown.size(), 2);
    clock.advance(1ms);
    EXPECT_EQ(shown.last(), kFrameBlue);
    // After the last frame the decoder starts over, and again, however often the file says to loop.
    for (int loop = 0; loop < 3; ++loop) {
        // One round lasts 50 + 20 + 100 = 170 ms, starting with the time the blue frame still has
        // to stand.
        clock.advance(50ms);
        EXPECT_EQ(shown.last(), kFrameRed);
        clock.advance(20ms);
        EXPECT_EQ(shown.last(), kFrameGreen);
        clock.advance(100ms);
        EXPECT_EQ(shown.last(), kFrameBlue);
    }
    // Three frames of the first pass plus three rounds of three make 12, so no frame was announced
    // twice.
    EXPECT_EQ(shown.size(), 12);
}

TEST_F(GifPlayback, AStillPictureIsShownOnceWithoutATimer) {
    // The one frame carries a 300 ms delay, so a player that looped it would show it again many
    // times within the 10 s below.
    loadAndSettle(write("one.gif", animatedGif({{kFrameBlue, 30}})));
    EXPECT_EQ(shown, QList<QColor>{kFrameBlue});
    EXPECT_FALSE(player.hasTickPending());
    clock.advance(10s);
    EXPECT_EQ(shown.size(), 1);

    loadAndSettle(write("still.png", filledImage({8, 8}, kFrameGreen)));
    EXPECT_FALSE(player.hasError());
    EXPECT_EQ(shown.last(), kFrameGreen);
    EXPECT_FALSE(player.hasTickPending());
}

TEST_F(GifPlayback, UnreadableOrOversizedFilesEndInTheErrorView) {
    struct Case {
        const char *name;
        QString path;
    };
    QByteArray huge = animatedGif({{kFrameRed, 2}, {kFrameGreen, 2}});
    // Zeros are appended to a valid animation, so the file begins as a readable GIF and exceeds
    // the limit by exactly the length of that GIF. Its size is what has to refuse it.
    huge.append(QByteArray(LoopingGifPlayer::kMaxFileBytes, '\0'));
    const Case cases[] = {
        {"not a picture", write("text.gif", "this is not a picture at all")},
        {"missing", dir.filePath("missing.gif")},
        {"empty", write("empty.gif", {})},
        {"too large to keep in memory", write("huge.gif", huge)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        loadAndSettle(c.path);
        EXPECT_TRUE(player.hasError());
        EXPECT_FALSE(player.isLoading());
        EXPECT_TRUE(player.frame().isNull());
        EXPECT_FALSE(player.hasTickPending());
    }
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(GifPlayback, ANewPathDropsWhatTheOldLoadBrings) {
    // The red file has two frames so that it would keep ticking; the blue one turns green, which
    // proves that the new animation is the one running.
    const QString red = write("red.gif", animatedGif({{kFrameRed, 2}, {kFrameRed, 2}}));
    const QString blue = write("blue.gif", animatedGif({{kFrameBlue, 2}, {kFrameGreen, 2}}));
    player.load(red);
    // The reading thread may finish before the player waits for it, and the first file shows at
    // once; either way nothing of it may show once the second file is asked for.
    const qsizetype before = shown.size();
    player.load(blue);
    ASSERT_TRUE(spinUntil([&] { return !player.isLoading(); }));
    // Gives a late result of the first load the chance to arrive before the record is compared.
    pumpEvents();
    EXPECT_EQ(shown.mid(before), QList<QColor>{kFrameBlue});
    clock.advance(20ms);
    EXPECT_EQ(shown.last(), kFrameGreen);

    // An error of an earlier load never reaches a later one either.
    player.load(dir.filePath("missing.gif"));
    player.load(red);
    ASSERT_TRUE(spinUntil([&] { return !player.isLoading(); }));
    pumpEvents();
    EXPECT_FALSE(player.hasError());
    EXPECT_EQ(shown.last(), kFrameRed);
}

TEST_F(GifPlayback, KeepsOnlyAFrameTheSizeOfItsBox) {
    // A width of 40 out of 400 needs a factor of 0.1, a height of 30 out of 200 needs 0.15. The
    // larger one is taken so that the box is covered.
    player.setBox({40, 30});
    loadAndSettle(write("big.gif", animatedGif({{kFrameRed, 2}, {kFrameBlue, 2}}, {400, 200})));
    // Covers 40 × 30 at the picture's own shape: 60 × 30.
    EXPECT_EQ(player.frame().size(), QSize(60, 30));
}

TEST_F(GifPlayback, TheEndOfThePlayerStopsItsTimer) {
    // Owned on the heap so that it can be destroyed in mid-animation while the fixture's clock
    // lives on.
    auto owned = std::make_unique<LoopingGifPlayer>(clock);
    owned->load(write("loop.gif", animatedGif({{kFrameRed, 2}, {kFrameBlue, 2}})));
    ASSERT_TRUE(spinUntil([&] { return !owned->isLoading(); }));
    EXPECT_TRUE(owned->hasTickPending());
    // A tick is still pending here. If it outlived the player, advancing the clock would call into
    // a destroyed object.
    owned.reset();
    clock.advance(1s);  // nothing left to run
    pumpEvents();
}
