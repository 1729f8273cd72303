/*
 * Tests the models behind the audio cards, video and image tiles and the save button directly,
 * without QML, over fake files and a fake player. A model asks the file service for an address or
 * a local path, the answer arrives while events are pumped, and the model then changes its state,
 * starts playback or shows a notice. Setting files.hold keeps answers back until release(), so a
 * test can look at the state in between. All audio cards share one playback service, so what one
 * card starts shows on the others. Timeouts pass through the manual clock, but copies are made on
 * a worker thread and have to be waited for.
 */
#include "presentation/services/media_playback_service.h"
#include "presentation/services/snack_bar_service.h"
#include "presentation/widgets/messages/attachment_saver.h"
#include "presentation/widgets/messages/attachment_view_rules.h"
#include "presentation/widgets/messages/audio_card_model.h"
#include "presentation/widgets/messages/image_tile_model.h"
#include "presentation/widgets/messages/video_tile_model.h"

#include "support/async_helpers.h"
#include "support/attachment_view_fakes.h"
#include "support/fake_attachment_files.h"
#include "support/fake_audio_player.h"
#include "support/fake_file_reveal.h"
#include "support/manual_clock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;
using namespace std::chrono_literals;

namespace {

class AttachmentViewModels : public ::testing::Test, public AttachmentViewFakes {
protected:
    void SetUp() override {
        // The ids "a" and "b" have web addresses, and "local" has one that is not. "missing" is
        // not entered anywhere, so looking it up fails.
        for (const char *id : {"a", "b"}) files.urls.insert(id, QStringLiteral("https://files.example/") + id);
        files.urls.insert("local", "file:///home/user/a.webm");
    }
    // Each call makes a separate model over the same playback service, as two views of one file
    // would have. While idle a card shows its size: 3 * 1024 * 1024 bytes read as "3.0 MB".
    std::unique_ptr<AudioCardModel> card(const QString &fileId) {
        auto model = std::make_unique<AudioCardModel>(&playback, &files, &snackBar);
        model->setProperty("fileSize", qint64(3 * 1024 * 1024));
        model->setFileId(fileId);
        return model;
    }
};

} // namespace

TEST_F(AttachmentViewModels, OneAudioCardPlaysAtATimeAndCardsOfOneFileMoveTogether) {
    auto a = card("a");
    auto aInThread = card("a");
    auto b = card("b");
    EXPECT_EQ(a->timeText(), "3.0 MB");

    // With the answer held back, the loading state lasts long enough to be checked.
    files.hold = true;
    a->toggle();
    EXPECT_TRUE(a->loading());
    files.release();
    pumpEvents();
    EXPECT_FALSE(a->loading());
    // The state follows the file and not the card that was tapped, so the second card of "a" plays
    // without a tap of its own.
    EXPECT_TRUE(a->playing() && a->active());
    EXPECT_TRUE(aInThread->playing() && aInThread->active());
    // Position first, then duration: 12 s and 90 s read as "00:12 / 01:30" on both cards of "a".
    // The card of "b" keeps its size, because its file is not the active one.
    player->report(12s, 90s);
    EXPECT_EQ(a->timeText(), "00:12 / 01:30");
    EXPECT_EQ(aInThread->timeText(), "00:12 / 01:30");
    EXPECT_EQ(b->timeText(), "3.0 MB");

    // The other card of the same file pauses both.
    aInThread->toggle();
    EXPECT_FALSE(a->playing());
    aInThread->toggle();
    EXPECT_TRUE(a->playing());

    // B starts: A goes back to idle at zero, B loads, then plays.
    b->toggle();
    EXPECT_TRUE(b->loading());
    EXPECT_TRUE(a->playing());  // A plays on until B's address is there
    files.release();
    pumpEvents();
    EXPECT_FALSE(a->active() || a->playing());
    EXPECT_DOUBLE_EQ(a->seekValue(), 0);
    EXPECT_EQ(a->timeText(), "3.0 MB");
    EXPECT_TRUE(b->playing() && b->active());
    // Pausing and resuming "a" asked for no second address; only starting a file looks one up.
    EXPECT_EQ(files.calls, (QStringList{"url a", "url b"}));

    // Completion: play icon and zero, the duration still shown while the file stays active.
    player->report(90s, 90s);
    // Unlike "a", which lost its place to another file and shows its size again, "b" is still the
    // active file. It therefore keeps its duration, and only the position returns to zero.
    player->finish();
    EXPECT_FALSE(b->playing());
    EXPECT_EQ(b->timeText(), "00:00 / 01:30");
}

TEST_F(AttachmentViewModels, ACardMadeWhileItsFilePlaysStartsFromThePlayer) {
    auto a = card("a");
    a->toggle();
    pumpEvents();
    player->report(40s, 60s);
    a.reset();  // scrolled out of the list; the sound plays on
    // The player reports nothing between the creation of this card and the checks, so the 40 s and
    // 60 s can only come from state that is kept outside the cards.
    auto again = card("a");
    EXPECT_TRUE(again->playing() && again->active());
    EXPECT_EQ(again->timeText(), "00:40 / 01:00");
    // The seek bar counts in milliseconds, so 60 s give 60000.
    EXPECT_DOUBLE_EQ(again->seekMaximum(), 60000);
    // The seek goes to the player as a request. The time on the card follows the player's next
    // report, 41 s here, and not the 10 s that were asked for.
    again->seek(10000);
    EXPECT_EQ(player->calls.last(), "seek 10000");
    player->report(41s, 60s);
    EXPECT_EQ(again->timeText(), "00:41 / 01:00");
}

TEST_F(AttachmentViewModels, AudioCardsThatCannotPlay) {
    // Uploading: no play, no seek.
    auto uploading = card("a");
    uploading->setProperty("status", "uploading");
    uploading->toggle();
    uploading->seek(500);
    pumpEvents();
    EXPECT_TRUE(files.calls.isEmpty());
    // Nothing was opened, so no player has been created yet.
    EXPECT_EQ(player, nullptr);

    // The address cannot be had, or is not a web address: the notice, and the card stays idle.
    for (const char *id : {"missing", "local"}) {
        SCOPED_TRACE(id);
        auto failing = card(id);
        failing->toggle();
        pumpEvents();
        EXPECT_FALSE(failing->loading() || failing->playing());
        EXPECT_EQ(snackBar.text(), "Не удалось воспроизвести аудио");
        snackBar.dismiss();
    }
    // An inactive card's seek bar does nothing.
    auto idle = card("b");
    idle->seek(1000);
    // Both outcomes are right: no player exists, or one exists and was never told to seek.
    EXPECT_TRUE(player == nullptr || !player->calls.contains("seek 1000"));
}

// The player fails after it opened (no audio output here, a stream that breaks): every card of the
// file ends its playing state at zero with the notice, and a tap opens the file anew.
TEST_F(AttachmentViewModels, AudioThatFailsWhilePlayingEndsThePlayingStateAndATapTriesAgain) {
    auto a = card("a");
    auto aInThread = card("a");
    a->toggle();
    pumpEvents();
    ASSERT_TRUE(a->playing());
    // Moves the position away from zero; otherwise the check for zero after the failure would pass
    // without any reset.
    player->report(2s, 7s);

    player->fail("Could not open audio device for playback");
    for (AudioCardModel *c : {a.get(), aInThread.get()}) {
        EXPECT_FALSE(c->playing() || c->loading());
        EXPECT_DOUBLE_EQ(c->seekValue(), 0);
    }
    // The player's own error text is not shown to the user; the notice has a fixed wording.
    EXPECT_EQ(snackBar.text(), "Не удалось воспроизвести аудио");
    EXPECT_TRUE(snackBar.isError());
    snackBar.dismiss();

    // Emptied so that the list below holds only what the new tap causes: the address is opened
    // again rather than a broken player being resumed.
    player->calls.clear();
    a->toggle();
    pumpEvents();
    EXPECT_EQ(player->calls, QStringList{"open https://files.example/a"});
    EXPECT_TRUE(a->playing() && aInThread->playing());

    // An opening anew that fails tells it again; the card stays idle.
    player->fail("Internal data stream error");
    snackBar.dismiss();
    // fail() breaks a player that has already opened, while refuseWith makes the opening itself
    // fail. The fail() above also ended the playing state, so the next toggle is a start and not a
    // pause.
    player->refuseWith = QStringLiteral("Internal data stream error");
    aInThread->toggle();
    pumpEvents();
    EXPECT_FALSE(a->playing() || aInThread->playing());
    EXPECT_EQ(snackBar.text(), "Не удалось воспроизвести аудио");
}

TEST_F(AttachmentViewModels, StartingAVideoStopsTheSharedAudioAndItsControlsHideWhilePlaying) {
    auto a = card("a");
    a->toggle();
    pumpEvents();
    ASSERT_TRUE(a->playing());

    VideoTileModel video(clock, &playback, &files, &snackBar);
    video.setProperty("fileId", "b");
    EXPECT_TRUE(video.canStart());
    video.start();
    video.start();  // a second click while it starts does nothing
    pumpEvents();
    // The second start() added no lookup of its own.
    EXPECT_EQ(files.calls.count("url b"), 1);
    EXPECT_EQ(video.source(), QUrl("https://files.example/b"));
    EXPECT_FALSE(a->active());
    // The audio is let go and not merely paused: no file is active any more.
    EXPECT_FALSE(playback.activeFileId());
    EXPECT_TRUE(video.controlsVisible());

    // Paused: the controls stay.
    clock.advance(3s);
    EXPECT_TRUE(video.controlsVisible());
    // Playing: hidden 3 s after the last touch.
    video.setPlaying(true);
    video.showControls();
    // Checks both sides of the limit: at 2999 ms the controls still show, and one more millisecond
    // makes 3000 and hides them.
    clock.advance(2999ms);
    EXPECT_TRUE(video.controlsVisible());
    clock.advance(1ms);
    EXPECT_FALSE(video.controlsVisible());
    // Bringing the controls back starts a new run of three seconds, at the end of which they hide
    // again.
    video.toggleControls();
    EXPECT_TRUE(video.controlsVisible());
    clock.advance(3s);
    EXPECT_FALSE(video.controlsVisible());

    video.playbackFailed();
    EXPECT_EQ(snackBar.text(), "Ошибка воспроизведения видео");
    EXPECT_FALSE(video.playing());
}

TEST_F(AttachmentViewModels, VideosThatCannotStart) {
    struct Case {
        const char *fileId;
        const char *status;
        // True where start() gets as far as asking for an address. The same flag tells whether a
        // notice is expected.
        bool fetched;
    };
    const Case cases[] = {
        {"b", "uploading", false},
        {"b", "failed", false},
        {"missing", "ready", true},
        {"local", "ready", true},  // a file: address is never played
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fileId + std::string(" ") + c.status);
        // The fakes are shared by all the cases, so calls and notices from the previous one have
        // to go first.
        files.calls.clear();
        snackBar.dismiss();
        VideoTileModel video(clock, &playback, &files, &snackBar);
        video.setProperty("fileId", c.fileId);
        video.setProperty("status", c.status);
        video.start();
        pumpEvents();
        EXPECT_EQ(!files.calls.isEmpty(), c.fetched);
        EXPECT_TRUE(video.source().isEmpty());
        EXPECT_FALSE(video.loading());
        // A video that is uploading or has failed ignores the start without a word. Only a start
        // that asked for an address and got nothing playable tells the user.
        EXPECT_EQ(snackBar.shown(), c.fetched);
        if (c.fetched) {
            EXPECT_EQ(snackBar.text(), "Не удалось загрузить видео");
        }
    }
}

TEST_F(AttachmentViewModels, ImageTilesLookUpTheirFileOnlyWhenReadyAndAgainOnlyWhenItChanges) {
    cached("p1", "png bytes");
    ImageTileModel tile(&files);
    // The QML engine makes these two calls around the initial property values; here the test makes
    // them itself. The id is set before the status, so a lookup that began with the id alone would
    // ask for a file that is still uploading.
    tile.classBegin();
    tile.setFileId("p1");
    tile.setStatus("uploading");
    tile.componentComplete();
    pumpEvents();
    EXPECT_EQ(tile.state(), "uploading");
    EXPECT_TRUE(files.calls.isEmpty());

    // The upload ends: the download starts.
    files.hold = true;
    tile.setStatus("ready");
    EXPECT_EQ(tile.state(), "loading");
    files.release();
    pumpEvents();
    EXPECT_EQ(tile.state(), "ready");
    EXPECT_EQ(tile.localPath(), files.paths.value("p1"));
    // The change from uploading to ready caused one lookup, and none was made before it.
    EXPECT_EQ(files.calls, QStringList{"local p1"});

    // Another file while the first lookup is out: only the newest answer counts.
    files.paths.insert("p2", dir.filePath("p2"));
    tile.setFileId("missing");
    // Both answers are released together. If the one for "missing" still counted, the tile could
    // end up broken instead of holding the path of "p2".
    tile.setFileId("p2");
    files.release();
    pumpEvents();
    EXPECT_EQ(tile.localPath(), dir.filePath("p2"));

    tile.setFileId("missing");
    files.release();
    pumpEvents();
    EXPECT_EQ(tile.state(), "broken");

    ImageTileModel meme(&files);
    files.calls.clear();
    // A linked meme has a state of its own and looks nothing up, even with a file id set.
    meme.setLinkedMeme(true);
    meme.setFileId("m1");
    pumpEvents();
    EXPECT_EQ(meme.state(), "meme");
    EXPECT_TRUE(files.calls.isEmpty());
    // A failed status takes precedence over the meme state.
    meme.setStatus("failed");
    EXPECT_EQ(meme.state(), "failed");
}

TEST_F(AttachmentViewModels, SavingCopiesIntoTheFolderAndOffersToShowIt) {
    cached("d1", "%PDF-1.4 report");
    const QString folder = dir.filePath("Downloads");
    QDir().mkpath(folder);
    // An empty file already holds the wanted name, so the copy has to take another instead of
    // overwriting it. The number goes before the extension: "report.pdf" becomes "report_(1).pdf".
    QFile existing(folder + "/report.pdf");
    existing.open(QIODevice::WriteOnly);
    existing.close();

    // The folder is handed in, so the copy goes into the test's own directory.
    AttachmentSaver saver(&files, &reveal, &snackBar, folder);
    saver.setFileId("d1");
    saver.setProperty("fileName", "report.pdf");
    EXPECT_TRUE(saver.savedPath().isEmpty());
    files.hold = true;
    saver.save();
    EXPECT_TRUE(saver.downloading());
    // While a save runs, another one is refused, which is why the list of calls below holds a
    // single lookup.
    EXPECT_FALSE(saver.canSave());
    saver.save();  // a second click while it runs
    files.release();
    // The copy is made on a worker thread.
    ASSERT_TRUE(spinUntil([&] { return !saver.downloading(); }));
    EXPECT_EQ(files.calls, QStringList{"local d1"});
    EXPECT_EQ(saver.savedPath(), folder + "/report_(1).pdf");
    EXPECT_EQ(snackBar.text(), "Сохранено: " + folder + "/report_(1).pdf");
    EXPECT_EQ(snackBar.actionLabel(), "Показать");
    // Far longer than the 4 s after which a failure notice goes away: this one carries an action
    // and waits for the user.
    clock.advance(60s);
    EXPECT_TRUE(snackBar.shown());  // until dismissed
    snackBar.triggerAction();
    pumpEvents();
    EXPECT_EQ(reveal.revealed, QStringList{folder + "/report_(1).pdf"});

    // A new card for the file knows the copy while it exists.
    AttachmentSaver rebuilt(&files, &reveal, &snackBar, folder);
    // This saver has saved nothing itself. It finds the copy through the record that the reveal
    // service keeps by file id.
    rebuilt.setFileId("d1");
    EXPECT_EQ(rebuilt.savedPath(), folder + "/report_(1).pdf");
    // The record alone is not enough: once the copy is gone from disk, a new saver reports no
    // saved path, and the file can be saved again.
    QFile::remove(folder + "/report_(1).pdf");
    AttachmentSaver afterDelete(&files, &reveal, &snackBar, folder);
    afterDelete.setFileId("d1");
    EXPECT_TRUE(afterDelete.savedPath().isEmpty());
}

TEST_F(AttachmentViewModels, SavingFailuresAndClosedViews) {
    // This test does not make the folder itself, yet the copy checked at its end has to land in
    // it.
    const QString folder = dir.filePath("Downloads");
    AttachmentSaver failing(&files, &reveal, &snackBar, folder);
    failing.setFileId("missing");
    failing.setProperty("fileName", "x.bin");
    failing.save();
    pumpEvents();
    EXPECT_EQ(snackBar.text(), "Не удалось скачать файл");
    EXPECT_TRUE(failing.savedPath().isEmpty());
    EXPECT_FALSE(failing.downloading());
    clock.advance(4s);
    EXPECT_FALSE(snackBar.shown());

    AttachmentSaver uploading(&files, &reveal, &snackBar, folder);
    uploading.setFileId("d1");
    uploading.setProperty("status", "uploading");
    uploading.save();
    pumpEvents();
    EXPECT_FALSE(files.calls.contains("local d1"));

    // Closing the conversation mid-download: the copy is made and recorded, nothing is told.
    cached("d2", "bytes");
    files.hold = true;
    auto closing = std::make_unique<AttachmentSaver>(&files, &reveal, &snackBar, folder);
    closing->setFileId("d2");
    closing->setProperty("fileName", "late.txt");
    closing->save();
    // The saver is destroyed while its lookup is still held back, so the rest of the work has to
    // finish without touching it.
    closing.reset();
    files.release();
    ASSERT_TRUE(spinUntil([&] { return reveal.tracked.contains("d2"); }));
    EXPECT_TRUE(QFile::exists(folder + "/late.txt"));
    // The record is what lets a later card for this file find the copy, although the saver that
    // made it is gone.
    EXPECT_EQ(reveal.tracked.value("d2"), folder + "/late.txt");
    EXPECT_FALSE(snackBar.shown());
}

TEST_F(AttachmentViewModels, TheGridRulesReachQmlThroughTheAttachmentMaps) {
    AttachmentViewRules rules;
    // The sizes go in as doubles, the way numbers arrive from JavaScript.
    auto map = [](qint64 w, qint64 h) {
        return QVariantMap{{"file_id", "x"}, {"mime_type", "image/png"}, {"width", double(w)}, {"height", double(h)}};
    };
    const QVariantMap grid = rules.imageGrid({map(1000, 1000), map(1000, 1000)}, 0);
    // The numbers belong together: two cells of 145 make 290, which leaves 4 of the 294 for the
    // space between them.
    EXPECT_DOUBLE_EQ(grid.value("width").toDouble(), 294);
    EXPECT_EQ(grid.value("fit").toString(), "cover");
    const QVariantList rows = grid.value("rows").toList();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_DOUBLE_EQ(rows[0].toMap().value("height").toDouble(), 145);
    const QVariantList cells = rows[0].toMap().value("cells").toList();
    ASSERT_EQ(cells.size(), 2);
    EXPECT_EQ(cells[1].toMap().value("index").toInt(), 1);

    // This picture has no width or height, and the grid still has to give it a size. It gets 180,
    // although 100 is passed as the second argument, and it is fitted whole instead of cropped.
    const QVariantMap lone = rules.imageGrid({QVariantMap{{"file_id", "y"}, {"mime_type", "image/png"}}}, 100);
    EXPECT_EQ(lone.value("fit").toString(), "contain");
    EXPECT_DOUBLE_EQ(lone.value("width").toDouble(), 180);

    // Without known dimensions a video gets a 16:9 tile.
    EXPECT_EQ(rules.videoTileSize(QVariant(), QVariant()), QSizeF(320, 180));
    // Scaled down to a height of 320, a video of 100 by 1000 would be only 32 wide, so the width
    // is raised to 160.
    EXPECT_EQ(rules.videoTileSize(100.0, 1000.0), QSizeF(160, 320));
    // A negative progress means that no download is running, so the size is shown. With 0.42 the
    // text turns to the percentage.
    EXPECT_EQ(rules.fileStatusText("ready", true, -1, 10), "10 B");
    EXPECT_EQ(rules.fileStatusText("ready", true, 0.42, 10), "Скачивание: 42%");
    EXPECT_EQ(rules.downloadLabel("video"), "Скачать видео");
}
