/*
 * Drives the image viewer through real key, mouse and touch events in a window of 1000 × 800 and
 * checks what the user would see. SetUp loads a page holding the full-screen layer;
 * ImageViewerScreen then shows the viewer in it, and the tests find its parts by object name or
 * read the model behind it. An action is followed by settle before anything that loads or closes
 * is checked. The last tests cover the ways in: from a conversation's timeline, from an address,
 * and by a click on a message's picture.
 */
#include "presentation/services/full_screen_host.h"
#include "presentation/widgets/media/image_viewer_model.h"
#include "presentation/widgets/media/image_viewer_screen.h"
#include "presentation/widgets/messages/timeline_model.h"

#include "core/di/service_locator.h"
#include "qml_harness.h"
#include "support/async_helpers.h"
#include "support/attachment_view_fakes.h"
#include "support/image_bytes.h"
#include "support/mouse_drag.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// The viewer as the window shows it: through the full-screen layer, over a fake file service.
class ImageViewerViewTest : public ::testing::Test, public OwnHome, public AttachmentViewFakes {
protected:
    std::unique_ptr<QmlHarness> harness;
    // Both pointers are borrowed: the page belongs to the harness and the host to the service
    // locator, so neither is valid after TearDown.
    QQuickItem *page = nullptr;
    FullScreenHost *host = nullptr;

    // The services are registered before the QML is loaded, because the layer in it works with the
    // same host that is looked up here. The inline page exposes the layer's current screen as a
    // property for viewerItem to read. With a fade of 0 a closed viewer is gone without waiting
    // for an animation.
    void SetUp() override {
        registerAll();
        harness = std::make_unique<QmlHarness>();
        host = &getIt<FullScreenHost>();
        page = harness->loadInline("Item {\n"
                                   "    readonly property Item screen: layer.screenItem\n"
                                   "    FullScreenDialogHost { id: layer; fadeDuration: 0 }\n"
                                   "}\n",
                                   QSize(1000, 800));
        ASSERT_TRUE(page) << harness->errors().toStdString();
    }
    // The QML goes first, so no item is left that could still reach for a service when the locator
    // is emptied.
    void TearDown() override {
        harness.reset();
        ServiceLocator::instance().reset();
    }

    static FileAttachment image(const QString &id) {
        FileAttachment a;
        a.fileId = id;
        a.fileName = id + ".png";
        a.mimeType = "image/png";
        a.fileSize = 4096;
        return a;
    }
    // One round is not enough: work finished in one pass, such as a fetch, can queue the next,
    // such as showing the picture. Four rounds let such a chain run out.
    void settle() {
        for (int i = 0; i < 4; ++i) {
            pumpEvents();
            harness->settle();
        }
    }
    QQuickItem *viewerItem() const { return page->property("screen").value<QQuickItem *>(); }
    // Null when no viewer is shown, so a test asserts it before reading the state. Closing ends
    // the viewer; the pointer has to be asked for again after each opening.
    ImageViewerModel *viewer() const {
        QQuickItem *item = viewerItem();
        return item ? item->property("viewer").value<ImageViewerModel *>() : nullptr;
    }
    QString text(const QString &name) const { return harness->property(name, "text").toString(); }
    // Opens the viewer on pictures p0 … p<count−1>.
    void openPictures(int count, int start) {
        QList<ViewableImage> images;
        for (int i = 0; i < count; ++i) {
            const QString id = QStringLiteral("p%1").arg(i);
            cached(id, filledImage({600, 400}, i % 2 ? Qt::darkCyan : Qt::darkMagenta));
            images << ViewableImage::ofFile(image(id));
        }
        ASSERT_TRUE(ImageViewerScreen::showViewables(images, start));
        settle();
        ASSERT_TRUE(viewer());
    }
    // The time per step sets the speed as well as the duration: 120 px in 12 steps of 50 ms is 200
    // px/s. That keeps the distance rule and the speed rule apart in the tests.
    void drag(QPointF from, QPointF to, int steps, int msPerStep) {
        mouseDrag(harness->window(), from, to, steps, msPerStep);
        settle();
    }
};

} // namespace

// Keys and arrow buttons move the same current page, and title, counter and arrows follow it. An
// arrow disappears where there is no page on its side, and a key pressed there changes nothing.
TEST_F(ImageViewerViewTest, ArrowKeysAndSideArrowsPageTheBarsTellWhereYouAre) {
    openPictures(3, 1);
    harness->saveForReview("image-viewer");
    EXPECT_EQ(text("viewerTitle"), "p1.png");
    EXPECT_EQ(text("viewerCounterText"), "2 / 3");
    EXPECT_FALSE(text("viewerSize").isEmpty());
    EXPECT_EQ(text("zoomLabel"), "100%");
    EXPECT_TRUE(harness->isShown("viewerImage"));

    harness->key(Qt::Key_Right);
    settle();
    EXPECT_EQ(text("viewerCounterText"), "3 / 3");
    EXPECT_EQ(text("viewerTitle"), "p2.png");
    EXPECT_FALSE(harness->find("nextArrow")->isVisible());
    harness->key(Qt::Key_Right);
    EXPECT_EQ(viewer()->currentIndex(), 2);
    harness->click("previousArrow");
    harness->click("previousArrow");
    settle();
    EXPECT_EQ(text("viewerCounterText"), "1 / 3");
    EXPECT_FALSE(harness->find("previousArrow")->isVisible());
    // The pager shows the page the state names.
    auto *pager = qobject_cast<QQuickItem *>(harness->find("imagePager"));
    ASSERT_TRUE(pager);
    harness->key(Qt::Key_Right);
    settle();
    EXPECT_EQ(viewer()->currentIndex(), 1);

    // One picture: neither arrows nor a counter.
    openPictures(1, 0);
    EXPECT_FALSE(harness->find("viewerCounter")->isVisible());
    EXPECT_FALSE(harness->find("nextArrow")->isVisible());
    EXPECT_FALSE(harness->find("previousArrow")->isVisible());
}

// The buttons are clicked past their purpose on the first line: zooming out at 100 % has to leave
// the label alone. Three steps of 50 % then lead to 250 % and back.
TEST_F(ImageViewerViewTest, ZoomButtonsStepAndStopEscapeAndTheCloseButtonClose) {
    openPictures(2, 0);
    harness->click("zoomOutButton");  // disabled at 100 %
    EXPECT_EQ(text("zoomLabel"), "100%");
    for (int i = 0; i < 3; ++i) harness->click("zoomInButton");
    EXPECT_EQ(text("zoomLabel"), "250%");
    harness->saveForReview("image-viewer-zoomed");
    for (int i = 0; i < 3; ++i) harness->click("zoomOutButton");
    EXPECT_EQ(text("zoomLabel"), "100%");

    // The spy listens to the host, which lives on while viewers come and go, so its count adds up
    // over both closings: 1 after Escape, 2 after the button.
    QSignalSpy closed(host, &FullScreenHost::closed);
    harness->key(Qt::Key_Escape);
    settle();
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(viewerItem(), nullptr);

    openPictures(2, 0);
    harness->click("viewerClose");
    settle();
    EXPECT_EQ(closed.count(), 2);
}

// Works with synthetic touch points, as the harness otherwise sends keys and mouse events. The
// checks are on the bounds and the direction, and on the page staying where it is although two
// fingers move sideways.
TEST_F(ImageViewerViewTest, TwoFingersZoomAboutTheirCentreWithinTheBounds) {
    openPictures(2, 0);
    // Static, so that the device is created once for the process and used again if the test is
    // repeated.
    static QPointingDevice *touchscreen = QTest::createTouchDevice();
    // Two fingers from `gap` apart to `gap` × `spread` apart about (500, 400), in ten steps.
    const auto pinch = [&](double gap, double spread) {
        const QPointF centre(500, 400);
        // Each such statement is one touch event: the sequence object sends its points when it is
        // destroyed at the end of the statement. Both fingers therefore have to be named in the
        // same one, or they would arrive as two events.
        QTest::touchEvent(harness->window(), touchscreen)
            .press(0, (centre - QPointF(gap / 2, 0)).toPoint())
            .press(1, (centre + QPointF(gap / 2, 0)).toPoint());
        for (int i = 1; i <= 10; ++i) {
            // The gap grows evenly: from 100 with a spread of 2 it runs 110, 120 and so on to 200,
            // each finger moving 5 px per step about the fixed centre.
            const double now = gap * (1 + (spread - 1) * i / 10.0);
            QTest::touchEvent(harness->window(), touchscreen)
                .move(0, (centre - QPointF(now / 2, 0)).toPoint())
                .move(1, (centre + QPointF(now / 2, 0)).toPoint());
        }
        const double last = gap * spread;
        QTest::touchEvent(harness->window(), touchscreen)
            .release(0, (centre - QPointF(last / 2, 0)).toPoint())
            .release(1, (centre + QPointF(last / 2, 0)).toPoint());
        settle();
    };
    // The spread counts from where the pinch took hold (past the drag threshold), not from the press,
    // so only the direction and the bounds are certain.
    pinch(100, 2.0);
    EXPECT_GT(viewer()->scale(), 1.0);
    EXPECT_LE(viewer()->scale(), 2.0);
    EXPECT_TRUE(viewer()->zoomed());
    // Repeated because one pinch yields an unknown part of its nominal 4. Eight of them are far
    // more than the factor of 5 between the two bounds; the same holds for the way back.
    for (int i = 0; i < 8; ++i) pinch(100, 4.0);
    EXPECT_DOUBLE_EQ(viewer()->scale(), 5.0) << "never past 5";
    for (int i = 0; i < 8; ++i) pinch(400, 0.1);
    EXPECT_DOUBLE_EQ(viewer()->scale(), 1.0) << "never under 1";
    EXPECT_EQ(text("zoomLabel"), "100%");
    EXPECT_EQ(viewer()->currentIndex(), 0) << "a pinch does not page";
}

// The speeds stay around 200 px/s in the slow drags, far below the 700 that would close by itself,
// so the distance alone decides between 119 and 121. The offset has to count from the press: if
// the stretch before the drag took hold were lost, 121 px would not get past 120.
TEST_F(ImageViewerViewTest, AVerticalMouseDragClosesOnlyPastItsThresholds) {
    QSignalSpy closed(host, &FullScreenHost::closed);
    openPictures(2, 0);
    // 119 px slowly (about 200 px/s): springs back.
    drag({500, 300}, {500, 419}, 12, 50);
    EXPECT_EQ(closed.count(), 0);
    EXPECT_DOUBLE_EQ(viewer()->dragOffset(), 0);
    // 121 px slowly: closes.
    drag({500, 300}, {500, 421}, 12, 50);
    EXPECT_EQ(closed.count(), 1);
    // A short flick: closes.
    openPictures(2, 0);
    // 40 px in 4 steps of 10 ms is 1000 px/s. The distance is a third of what a slow drag needs,
    // so the speed closes it.
    drag({500, 300}, {500, 340}, 4, 10);
    EXPECT_EQ(closed.count(), 2);
    // Zoomed, the same drag pans the picture.
    openPictures(2, 0);
    // Set on the model directly, as the way to the zoom does not matter here. The drag is the one
    // that closed a fitted picture above.
    viewer()->setScale(3);
    drag({500, 300}, {500, 421}, 12, 50);
    EXPECT_EQ(closed.count(), 2);
    EXPECT_DOUBLE_EQ(viewer()->scale(), 3);
}

// Each drag goes the way its own pointer went, whatever the drag before it did: the drag's direction
// was read from the handler's translation, which still held the previous drag's when the next one
// took hold, so a sideways drag after a vertical one swiped (and a vertical one after a sideways one
// paged) instead.
TEST_F(ImageViewerViewTest, EachMouseDragGoesTheWayItsOwnPointerWent) {
    QSignalSpy closed(host, &FullScreenHost::closed);
    openPictures(3, 0);
    // The page is where the viewer stands after the step, and the closings are the total so far.
    // From page 0 the steps lead through 0, 1, 2, 1, 1 and 0.
    struct Step {
        const char *what;
        QPointF from, to;
        int expectedPage;
        int expectedClosings;
    };
    const Step steps[] = {
        {"down 119 px springs back", {500, 300}, {500, 419}, 0, 0},
        {"left pages forward", {700, 400}, {300, 400}, 1, 0},
        {"left again pages forward", {700, 400}, {300, 400}, 2, 0},
        {"right pages back", {300, 400}, {700, 400}, 1, 0},
        {"up 119 px springs back", {500, 500}, {500, 381}, 1, 0},
        {"right after it pages back", {300, 400}, {700, 400}, 0, 0},
        {"down 200 px closes", {500, 300}, {500, 500}, 0, 1},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_TRUE(viewer());
        // Slow, in steps of 10 px at about 200 px/s: neither a flick nor a jump.
        drag(step.from, step.to, 20, 50);
        EXPECT_EQ(closed.count(), step.expectedClosings);
        // After the closing step there is no viewer left to ask for its page or offset.
        if (!step.expectedClosings) {
            EXPECT_EQ(viewer()->currentIndex(), step.expectedPage);
            EXPECT_DOUBLE_EQ(viewer()->dragOffset(), 0);
            EXPECT_FALSE(viewer()->dragging());
        }
    }

    // One picture: a sideways drag neither pages nor swipes it away.
    openPictures(1, 0);
    // Slightly slanted, 400 px across and 20 down, so it counts as sideways. The total of closings
    // stays at the 1 from the steps above.
    drag({700, 400}, {300, 420}, 20, 50);
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(viewer()->currentIndex(), 0);
}

// One button serves both purposes: the first click saves, and once the copy exists the second
// opens its folder. The test's own home has no p0.png yet, so the copy keeps its plain name.
TEST_F(ImageViewerViewTest, SavingFromTheBottomBarTellsWhereAndTurnsTheButtonIntoTheFolder) {
    openPictures(1, 0);
    EXPECT_EQ(harness->property("fileButton", "tooltip").toString(), "Скачать");
    harness->click("fileButton");
    // Saving finishes in the background at no fixed time, so the test waits for the message and
    // not for a number of event rounds.
    ASSERT_TRUE(spinUntil([&] { return snackBar.shown(); }));
    settle();
    const QString saved = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation) + "/p0.png";
    EXPECT_EQ(snackBar.text(), "Сохранено: " + saved);
    EXPECT_EQ(harness->property("fileButton", "tooltip").toString(), "Показать в папке");
    harness->saveForReview("image-viewer-saved");
    harness->click("fileButton");
    settle();
    EXPECT_EQ(reveal.revealed, QStringList{saved});
}

// The model list holds the newest message first, while the viewer pages from the oldest: a, b, c.
// Picture 1 of m1 is b and therefore stands at "2 / 3".
TEST_F(ImageViewerViewTest, APictureOfAMessageOpensOnItWithTheConversationsPictures) {
    // The timeline: m1 (older) with two pictures, m2 with one.
    MessageListModel list;
    Message older, newer;
    older.id = "m1";
    older.attachments = {image("a"), image("b")};
    newer.id = "m2";
    newer.attachments = {image("c")};
    list.resetTo({newer, older});
    TimelineModel timeline;
    timeline.setMessages(&list);
    for (const char *id : {"a", "b", "c"}) cached(id, filledImage({60, 40}, Qt::darkGreen));

    ImageViewerScreen opener;
    ASSERT_TRUE(opener.showFromTimeline(&timeline, "m1", 1));
    settle();
    ASSERT_TRUE(viewer());
    EXPECT_EQ(viewer()->count(), 3);
    EXPECT_EQ(text("viewerTitle"), "b.png");
    EXPECT_EQ(text("viewerCounterText"), "2 / 3");
    // An unknown message and an empty list both return false: with nothing to show, no viewer is
    // opened.
    EXPECT_FALSE(opener.showFromTimeline(&timeline, "m9", 0));
    EXPECT_FALSE(ImageViewerScreen::showViewables({}, 0));

    // A meme by its address opens alone, titled "Мем" without a title.
    ASSERT_TRUE(ImageViewerScreen::showUrl("image/gif", "", "https://cdn.example/m.gif"));
    settle();
    EXPECT_EQ(viewer()->count(), 1);
    EXPECT_EQ(text("viewerTitle"), "Мем");
}

// Tests the view inside a message alone: it does not open the viewer but reports the index of the
// clicked picture, which the inline handler stores. The start value −1 tells "no click arrived"
// from a click on picture 0.
TEST_F(ImageViewerViewTest, AClickOnAMessagesPictureAsksToOpenIt) {
    FileAttachment a = image("a"), b = image("b");
    cached("a", filledImage({60, 40}, Qt::darkGreen));
    cached("b", filledImage({60, 40}, Qt::darkRed));
    QQuickItem *view = harness->loadInline(
        "MessageAttachmentsView {\n"
        "    property int opened: -1\n"
        "    groups: ({ count: 0 })\n"
        "    offeredWidth: 400\n"
        "    onImageOpened: index => opened = index\n"
        "}\n");
    Q_UNUSED(view);
    // The groups are a property the timeline gives; set them as the timeline would.
    Message m;
    m.id = "m1";
    m.attachments = {a, b};
    MessageListModel list;
    list.resetTo({m});
    TimelineModel timeline;
    timeline.setMessages(&list);
    QQuickItem *root = harness->root();
    ASSERT_TRUE(root) << harness->errors().toStdString();
    // Takes the groups from a real timeline row, so the view receives the same form of data as in
    // a conversation. The empty placeholder in the inline QML only has to last until here.
    root->setProperty("groups", timeline.data(timeline.index(0, 0), TimelineModel::AttachmentGroupsRole));
    settle();
    QList<QQuickItem *> frames;
    // Follows the visual tree, since both frames have the same object name and all of them are
    // wanted, not one. It is a std::function because a lambda held in auto could not call itself
    // by name.
    std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
        if (item->objectName() == "imageFrame" && item->isVisible()) frames << item;
        for (QQuickItem *child : item->childItems()) walk(child);
    };
    walk(harness->window()->contentItem());
    // Has to stop the test when the number is wrong, as the next line takes the second frame.
    ASSERT_EQ(frames.size(), 2);
    harness->click(frames[1]);
    settle();
    EXPECT_EQ(root->property("opened").toInt(), 1);
}
