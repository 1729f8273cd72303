/*
 * Checks the state behind the image viewer without loading any QML: which page is open, what gets
 * fetched, zoom and pan, the drag that closes, and saving. Each test builds a model through open
 * or openWith over fakes that record their calls, drives it as the view would, and reads the
 * outcome from its getters, its signals or the roles of a page's row. The call list outlives a
 * single viewer, so a test clears it before counting fetches. Fetching and saving finish through
 * the event loop, which is why pumpEvents or spinUntil stands between such an action and its
 * check.
 */
#include "presentation/widgets/media/image_viewer_model.h"

#include "core/di/service_locator.h"
#include "support/async_helpers.h"
#include "support/attachment_view_fakes.h"
#include "support/image_bytes.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// The viewer's state over a fake file service and folder opener; saves go to the Downloads folder
// of a home of the test's own.
class ImageViewerModelTest : public ::testing::Test, public OwnHome, public AttachmentViewFakes {
protected:
    // Owned by the fixture so that one test can open several viewers in turn. Opening again
    // destroys the earlier model, so a reference or spy taken from it must not be used afterwards.
    std::unique_ptr<ImageViewerModel> viewer;

    void SetUp() override {
        registerAll();
    }
    // The viewer holds pointers to the fakes and may still reach for a registered service, so it
    // goes first and the locator is emptied after it.
    void TearDown() override {
        viewer.reset();
        ServiceLocator::instance().reset();
    }

    // Name and type follow from the id, so "p0" is expected back both as the title "p0.png" and as
    // the name of the saved file. This describes a file only; its fetch succeeds when cached was
    // called with the same id.
    static ViewableImage picture(const QString &id, qint64 size = 2048) {
        FileAttachment a;
        a.fileId = id;
        a.fileName = id + ".png";
        a.mimeType = "image/png";
        a.fileSize = size;
        return ViewableImage::ofFile(a);
    }
    // A viewer of pictures p0 … p<count−1>, each with a cached copy unless listed as missing.
    ImageViewerModel &open(int count, int start, const QStringList &missing = {}) {
        QList<ViewableImage> images;
        for (int i = 0; i < count; ++i) {
            const QString id = QStringLiteral("p%1").arg(i);
            if (!missing.contains(id)) cached(id, filledImage({30, 20}, Qt::darkCyan));
            images << picture(id);
        }
        return openWith(images, start);
    }
    // Builds the model in the order a QML engine would: classBegin, then the properties, then
    // componentComplete. No engine is running here, so the two bracketing calls are made by hand.
    // The start index may lie outside the list; the model brings it into range.
    ImageViewerModel &openWith(const QList<ViewableImage> &images, int start) {
        viewer = std::make_unique<ImageViewerModel>(&files, nullptr, &reveal);
        viewer->classBegin();
        viewer->setStartIndex(start);
        viewer->setViewables(images);
        // The pans expected below depend on this size: at scale s about the centre they are 500 −
        // 500·s and 400 − 400·s, so 2.5 gives −750 and −600.
        viewer->setViewport(QSizeF(1000, 800));
        viewer->componentComplete();
        // Lets the fetches started by opening finish, so callers find the first page already ready
        // or broken.
        pumpEvents();
        return *viewer;
    }
    // Asks by row, not for the current page, so neighbours and pages not reached yet can be
    // checked too. The tests meet three values: loading, ready and broken.
    QString pageState(int row) const {
        return viewer->data(viewer->index(row, 0), ImageViewerModel::StateRole).toString();
    }
    QVariant role(int row, int role) const { return viewer->data(viewer->index(row, 0), role); }
};

} // namespace

// The order of the recorded calls is part of the check: the open page first, then the one after
// it, then the one before. From page 2 of 5 that is p2, p3, p1. An end page has one neighbour, and
// a start outside the list is clamped before anything is fetched, so 9 becomes 4 and −3 becomes 0.
TEST_F(ImageViewerModelTest, OpensOnTheRequestedPageAndFetchesItThenItsNeighboursOnceEach) {
    struct Case {
        int start, page;
        QStringList fetched;
    } const cases[] = {
        {0, 0, {"local p0", "local p1"}},
        {2, 2, {"local p2", "local p3", "local p1"}},
        {9, 4, {"local p4", "local p3"}},
        {-3, 0, {"local p0", "local p1"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.start);
        files.calls.clear();
        ImageViewerModel &m = open(5, c.start);
        EXPECT_EQ(m.currentIndex(), c.page);
        EXPECT_EQ(files.calls, c.fetched);
        EXPECT_EQ(pageState(c.page), "ready");
        EXPECT_EQ(m.counterText(), QStringLiteral("%1 / 5").arg(c.page + 1));
    }

    // Paging fetches only what was not fetched yet; coming back fetches nothing again.
    files.calls.clear();
    ImageViewerModel &m = open(5, 0);
    // Drops the fetches of p0 and p1 made by opening, so what remains in the list is caused by
    // paging alone.
    files.calls.clear();
    // Page 1 has p0 and p2 as neighbours; p0 and p1 are already there, which leaves one new call.
    m.goToNext();
    pumpEvents();
    EXPECT_EQ(files.calls, QStringList{"local p2"});
    m.goToPrevious();
    // Asks for a page that has been fetched before; the list must not grow.
    m.ensurePage(1);
    pumpEvents();
    EXPECT_EQ(files.calls, QStringList{"local p2"});
    EXPECT_EQ(pageState(3), "loading");  // not asked for yet
    EXPECT_EQ(role(0, ImageViewerModel::LocalPathRole).toString(), files.paths.value("p0"));
    EXPECT_TRUE(role(0, ImageViewerModel::SourceRole).toString().startsWith("image://viewer/"));
    EXPECT_DOUBLE_EQ(role(0, ImageViewerModel::ProgressRole).toDouble(), 1.0);
}

// The return value of handleKey says whether the viewer took the key, not whether something
// changed. Of the five presses to the right two move the page (0 to 1 to 2) and three change
// nothing, yet all five return true. Up and A return false, which leaves them to others.
TEST_F(ImageViewerModelTest, ArrowKeysPageAndStopAtTheEndsEscapeClosesOtherKeysAreNotTheViewers) {
    ImageViewerModel &m = open(3, 0);
    QSignalSpy closes(&m, &ImageViewerModel::closeRequested);
    EXPECT_EQ(m.title(), "p0.png");
    EXPECT_FALSE(m.sizeText().isEmpty());
    EXPECT_FALSE(m.canGoPrevious());
    // Holding the right arrow: every repeat is handled, the last page is where it stops.
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(m.handleKey(Qt::Key_Right));
    EXPECT_EQ(m.currentIndex(), 2);
    EXPECT_EQ(m.title(), "p2.png");
    EXPECT_EQ(m.counterText(), "3 / 3");
    EXPECT_FALSE(m.canGoNext());
    EXPECT_TRUE(m.handleKey(Qt::Key_Left));
    EXPECT_EQ(m.currentIndex(), 1);
    EXPECT_FALSE(m.handleKey(Qt::Key_Up));
    EXPECT_FALSE(m.handleKey(Qt::Key_A));
    EXPECT_EQ(closes.count(), 0);
    EXPECT_TRUE(m.handleKey(Qt::Key_Escape));
    EXPECT_EQ(closes.count(), 1);

    // One picture: no counter, nowhere to go.
    ImageViewerModel &single = open(1, 0);
    EXPECT_FALSE(single.hasMultipleImages());
    EXPECT_EQ(single.counterText(), "");
    // The key still counts as handled although there is no page to move to.
    EXPECT_TRUE(single.handleKey(Qt::Key_Right));
    EXPECT_EQ(single.currentIndex(), 0);
}

TEST_F(ImageViewerModelTest, ZoomStepsDoubleTapAndEachPageKeepsItsOwnZoom) {
    ImageViewerModel &m = open(3, 0);
    EXPECT_EQ(m.zoomText(), "100%");
    EXPECT_FALSE(m.canZoomOut());
    m.zoomIn();
    m.zoomIn();
    m.zoomIn();
    EXPECT_EQ(m.zoomText(), "250%");
    EXPECT_TRUE(m.canZoomOut());
    // The page's transform keeps the centre of the 1000 × 800 viewport in place.
    EXPECT_DOUBLE_EQ(role(0, ImageViewerModel::ZoomScaleRole).toDouble(), 2.5);
    EXPECT_DOUBLE_EQ(role(0, ImageViewerModel::PanXRole).toDouble(), -750);
    EXPECT_DOUBLE_EQ(role(0, ImageViewerModel::PanYRole).toDouble(), -600);
    // From 2.5 five steps reach 5 and the other five change nothing; on the way back eight of the
    // ten are enough for 1.
    for (int i = 0; i < 10; ++i) m.zoomIn();
    EXPECT_EQ(m.zoomText(), "500%");
    EXPECT_FALSE(m.canZoomIn());
    for (int i = 0; i < 10; ++i) m.zoomOut();
    EXPECT_EQ(m.zoomText(), "100%");

    m.doubleTap();
    EXPECT_DOUBLE_EQ(m.scale(), 2.0);
    // A double tap goes to 2 only from the fitted size. From any larger scale, here 1.5, it
    // returns to 1 and the pan goes back to 0 with it.
    m.setScale(1.5);
    m.doubleTap();
    EXPECT_DOUBLE_EQ(m.scale(), 1.0);
    EXPECT_DOUBLE_EQ(role(0, ImageViewerModel::PanXRole).toDouble(), 0);

    // Zoomed, a drag pans instead of starting the swipe to close.
    m.setScale(3.0);
    EXPECT_TRUE(m.zoomed());
    m.dragStart();
    EXPECT_FALSE(m.dragging());
    const double x = role(0, ImageViewerModel::PanXRole).toDouble();
    // At scale 3 the horizontal pan may run from 1000 − 3000 = −2000 to 0. The move stays inside
    // that range, so it arrives in full.
    m.pan(-40, 0);
    EXPECT_DOUBLE_EQ(role(0, ImageViewerModel::PanXRole).toDouble(), x - 40);

    // The next page opens fitted; coming back finds this one as it was left.
    m.goToNext();
    EXPECT_DOUBLE_EQ(m.scale(), 1.0);
    EXPECT_FALSE(m.zoomed());
    m.goToPrevious();
    EXPECT_DOUBLE_EQ(m.scale(), 3.0);
    // The wheel zooms about the pointer.
    m.setScale(1.0);
    m.wheel(120, 100, 100);
    EXPECT_DOUBLE_EQ(m.scale(), 1.25);
    EXPECT_DOUBLE_EQ(role(0, ImageViewerModel::PanXRole).toDouble(), -25);
    // So does a pinch, about the fingers' centre, step by step and never past 5 or under 1.
    m.setScale(1.0);
    m.pinch(2.0, 100, 100);
    EXPECT_DOUBLE_EQ(m.scale(), 2.0);
    EXPECT_DOUBLE_EQ(role(0, ImageViewerModel::PanXRole).toDouble(), -100);
    EXPECT_DOUBLE_EQ(role(0, ImageViewerModel::PanYRole).toDouble(), -100);
    EXPECT_EQ(m.zoomText(), "200%");
    // The factors multiply: 2, 3, 4.5, then 6.75 held at 5. Halving runs 5, 2.5, 1.25 and then
    // stops at 1, where the pan is 0 again whatever the pinch centre was.
    for (int i = 0; i < 4; ++i) m.pinch(1.5, 100, 100);
    EXPECT_DOUBLE_EQ(m.scale(), 5.0);
    for (int i = 0; i < 6; ++i) m.pinch(0.5, 100, 100);
    EXPECT_DOUBLE_EQ(m.scale(), 1.0);
    EXPECT_FALSE(m.zoomed());
    EXPECT_DOUBLE_EQ(role(0, ImageViewerModel::PanXRole).toDouble(), 0);
}

// The moves are increments that the model adds up, so {60, 59} is an offset of 119. Either more
// than 120 px in either direction or a speed above 700 closes; exactly 700 is not enough. The
// speed is handed over only at the end of the drag.
TEST_F(ImageViewerModelTest, AVerticalDragClosesPastTheThresholdsElseSpringsBack) {
    struct Case {
        const char *name;
        QList<double> moves;
        double velocity;
        bool closes;
    } const cases[] = {
        {"slow 119 down", {60, 59}, 100, false},
        {"slow 121 down", {60, 61}, 100, true},
        {"slow 121 up", {-100, -21}, -100, true},
        {"short fast flick", {15}, 720, true},
        {"short flick at 700", {15}, 700, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh viewer, because a drag that closed is not followed by a spring
        // back to the resting state.
        ImageViewerModel &m = open(2, 0);
        QSignalSpy closes(&m, &ImageViewerModel::closeRequested);
        m.dragStart();
        EXPECT_TRUE(m.dragging());
        for (double dy : c.moves) m.dragUpdate(dy);
        EXPECT_LT(m.backdropOpacity(), 1.0);
        m.dragEnd(c.velocity);
        EXPECT_EQ(closes.count(), c.closes ? 1 : 0);
        if (!c.closes) {
            EXPECT_FALSE(m.dragging());
            EXPECT_DOUBLE_EQ(m.dragOffset(), 0);
            EXPECT_DOUBLE_EQ(m.backdropOpacity(), 1.0);
        }
    }
    ImageViewerModel &m = open(2, 0);
    m.dragStart();
    m.dragUpdate(300);
    // The offset of 300 is far past the closing distance, but a cancelled drag returns to rest.
    m.dragCancel();
    EXPECT_FALSE(m.dragging());
    EXPECT_DOUBLE_EQ(m.dragOffset(), 0);
    // The bars: a tap on the picture hides them and shows them again; a tap beside it closes.
    QSignalSpy closes(&m, &ImageViewerModel::closeRequested);
    m.toggleChrome();
    EXPECT_FALSE(m.chromeVisible());
    m.toggleChrome();
    EXPECT_TRUE(m.chromeVisible());
    m.backgroundTap();
    EXPECT_EQ(closes.count(), 1);
}

// Two ways to a broken page: a fetch that fails, since "gone" was never cached, and an address
// whose scheme is refused. The refused ones leave no trace in files.calls, so the list holds the
// one call for "gone" even after paging to the end and back.
TEST_F(ImageViewerModelTest, AFailedFetchOrAnAddressThatIsNotTheWebLeavesABrokenPageThatCannotBeSaved) {
    ImageViewerModel &m = openWith({picture("gone"), ViewableImage::ofUrl("file:///etc/passwd", "x", "image/png"),
                                    ViewableImage::ofUrl("ftp://host/a.png", "", "image/png")},
                                   0);
    EXPECT_EQ(pageState(0), "broken");
    EXPECT_FALSE(m.canDownload());
    EXPECT_EQ(pageState(1), "broken");
    m.goToNext();
    m.goToNext();
    pumpEvents();
    EXPECT_EQ(pageState(2), "broken");
    EXPECT_EQ(m.title(), "Мем");
    EXPECT_EQ(m.sizeText(), "");
    // The failed page is not fetched again while the viewer is open.
    m.goToPrevious();
    m.goToPrevious();
    pumpEvents();
    EXPECT_EQ(files.calls, QStringList{"local gone"});
    // The current page is the broken one again. The call has to end without a message, as nothing
    // was saved.
    m.download();
    pumpEvents();
    EXPECT_FALSE(snackBar.shown());
}

// Saving runs in the background and reports through the snack bar. The state of the button belongs
// to the page: it turns to "reveal" for the saved page and stays "download" for the other.
TEST_F(ImageViewerModelTest, SavingCopiesIntoDownloadsUnderAFreeNameThenOffersTheFolder) {
    ImageViewerModel &m = open(2, 0);
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // Stops the test before it writes anything if the Downloads folder is not inside the test's
    // own home.
    ASSERT_TRUE(downloads.startsWith(home.path()));
    QDir().mkpath(downloads);
    // An empty file takes the name p0.png, so the copy has to go to p0_(1).png.
    QFile taken(downloads + "/p0.png");
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.close();

    EXPECT_EQ(m.fileButton(), "download");
    EXPECT_TRUE(m.canDownload());
    QSignalSpy button(&m, &ImageViewerModel::fileButtonChanged);
    m.download();
    ASSERT_TRUE(spinUntil([&] { return snackBar.shown(); }));
    pumpEvents();
    const QString saved = downloads + "/p0_(1).png";
    EXPECT_TRUE(QFileInfo::exists(saved));
    EXPECT_EQ(snackBar.text(), "Сохранено: " + saved);
    EXPECT_EQ(snackBar.actionLabel(), "Показать");
    EXPECT_GE(button.count(), 1);
    EXPECT_EQ(m.fileButton(), "reveal");

    m.reveal();
    pumpEvents();
    EXPECT_EQ(reveal.revealed, QStringList{saved});
    // The other page was not saved.
    m.goToNext();
    EXPECT_EQ(m.fileButton(), "download");
    // A saved copy that vanished: showing it does nothing and the button turns back.
    m.goToPrevious();
    QFile::remove(saved);
    // The file is looked for again at this moment. As it is gone, the folder opener gets no second
    // call and the page offers the download once more.
    m.reveal();
    pumpEvents();
    EXPECT_EQ(reveal.revealed.size(), 1);
    EXPECT_EQ(m.fileButton(), "download");
}
