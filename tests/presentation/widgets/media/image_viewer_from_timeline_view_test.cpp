#include "presentation/providers/messages_fixture.h"
#include "presentation/services/full_screen_host.h"
#include "presentation/services/snack_bar_service.h"
#include "presentation/widgets/media/image_viewer_model.h"
#include "presentation/widgets/media/image_viewer_screen.h"
#include "presentation/widgets/messages/messages_panel_model.h"

#include "borrowed.h"
#include "core/di/service_locator.h"
#include "qml_harness.h"
#include "support/async_helpers.h"
#include "support/fake_attachment_files.h"
#include "support/fake_file_reveal.h"
#include "support/attachment_view_fakes.h"
#include "support/image_bytes.h"
#include "support/mouse_drag.h"

#include <QFile>
#include <QJsonArray>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// The viewer opened as the running client opens it: a click on a picture of a message in the real
// timeline, with the window's full-screen layer above it.
class ImageViewerFromTimeline : public MessagesFixture, public OwnHome {
protected:
    FakeAttachmentFiles files;
    FakeFileReveal reveal;
    SnackBarService snackBar{clock};
    QTemporaryDir dir;
    std::unique_ptr<QmlHarness> harness;

    void SetUp() override {
        MessagesFixture::SetUp();
        // A history longer than the window, as the list beneath can be scrolled in the window.
        history.fill("c1", 1, 60);
        QJsonObject withPictures = messageJson("m61", 61, "u2", "c1", "two pictures");
        QJsonArray attachments;
        for (const char *id : {"a", "b"}) {
            attachments.append(QJsonObject{{"file_id", id}, {"file_name", QString(id) + ".png"},
                                           {"mime_type", "image/png"}, {"file_size", 4096}});
            const QString path = dir.filePath(QString("cache-") + id);
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write(filledImage({600, 400}, Qt::darkCyan));
            files.paths.insert(id, path);
        }
        withPictures.insert("attachments", attachments);
        history.add(withPictures);
        auto &locator = ServiceLocator::instance();
        locator.reset();
        locator.registerSingleton<Clock>(borrowed<Clock>(clock));
        locator.registerSingleton<MessagesProvider>(borrowed(*provider));
        locator.registerSingleton<AttachmentFiles>(borrowed<AttachmentFiles>(files));
        locator.registerSingleton<FileRevealServiceInterface>(borrowed<FileRevealServiceInterface>(reveal));
        locator.registerSingleton<SnackBarService>(borrowed(snackBar));
        harness = std::make_unique<QmlHarness>();
        open();
    }
    void TearDown() override {
        harness.reset();
        ServiceLocator::instance().reset();
    }
    void settle() {
        for (int i = 0; i < 4; ++i) pumpEvents(), harness->settle();
    }
    ImageViewerModel *viewer() const {
        QObject *screen = harness->find("imageViewer");
        return screen ? screen->property("viewer").value<ImageViewerModel *>() : nullptr;
    }
    // The notice bar of the window's notices ("windowNotices") or of the full-screen layer's
    // ("fullScreenNotices"), if it shows.
    QQuickItem *noticeShownBy(const QString &hostName) const {
        auto *noticesHost = qobject_cast<QQuickItem *>(harness->find(hostName));
        if (!noticesHost) return nullptr;
        QList<QQuickItem *> pending{noticesHost};
        while (!pending.isEmpty()) {
            QQuickItem *item = pending.takeFirst();
            if (item->objectName() == "snackBar") return item->isVisible() ? item : nullptr;
            pending << item->childItems();
        }
        return nullptr;
    }
    // The timeline with the window's full-screen layer, and a click on the message's first picture.
    void openFirstPictureByAClick() {
        QQuickItem *root = harness->loadInline(
            "Rectangle { color: Theme.components.pageBackground\n"
            "  MessagesPanelModel { id: panelModel }\n"
            "  Item { id: content; anchors.fill: parent\n"
            "    MessageTimeline { objectName: \"timeline\"; anchors.fill: parent; panel: panelModel }\n"
            "    SnackBarHost { objectName: \"windowNotices\"; anchors.left: parent.left; anchors.right: parent.right;"
            "      anchors.bottom: parent.bottom } }\n"
            "  FullScreenDialogHost { fadeDuration: 0; covers: content } }",
            QSize(1000, 800));
        ASSERT_TRUE(root) << harness->errors().toStdString();
        settle();
        QList<QQuickItem *> frames;
        std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
            if (item->objectName() == "imageFrame" && item->isVisible()) frames << item;
            for (QQuickItem *child : item->childItems()) walk(child);
        };
        walk(harness->window()->contentItem());
        ASSERT_EQ(frames.size(), 2);
        // A reader's keyboard is with the list they read.
        qobject_cast<QQuickItem *>(harness->find("timeline"))->forceActiveFocus();
        harness->click(frames[0]);
        settle();
        ASSERT_TRUE(viewer());
    }
};

} // namespace

TEST_F(ImageViewerFromTimeline, OpenedByAClickTheViewerTakesTheKeysAtOnce) {
    openFirstPictureByAClick();
    ASSERT_EQ(viewer()->currentIndex(), 0);
    harness->key(Qt::Key_Right);
    settle();
    EXPECT_EQ(viewer()->currentIndex(), 1) << "the arrow pages";
    harness->key(Qt::Key_Left);
    settle();
    EXPECT_EQ(viewer()->currentIndex(), 0);

    QSignalSpy closed(&getIt<FullScreenHost>(), &FullScreenHost::closed);
    harness->key(Qt::Key_Escape);
    settle();
    EXPECT_EQ(closed.count(), 1) << "Escape closes";
    // The keyboard goes back to the list, so the arrows scroll it again.
    QQuickItem *timeline = qobject_cast<QQuickItem *>(harness->find("timeline"));
    QQuickItem *focused = harness->window()->activeFocusItem();
    ASSERT_TRUE(timeline);
    EXPECT_TRUE(focused && (focused == timeline || timeline->isAncestorOf(focused)))
        << "the keyboard is with " << (focused ? focused->metaObject()->className() : "nothing");
}

// The timeline beneath the viewer takes none of its pointer: it took a hold of each press through
// the full-screen layer, so the list (a Flickable) stole every vertical drag and the swipe never
// closed the viewer in the window, and it took the keyboard from the viewer on each tap.
TEST_F(ImageViewerFromTimeline, TheTimelineBeneathTakesNeitherTheViewersDragsNorItsKeyboard) {
    openFirstPictureByAClick();
    QSignalSpy closed(&getIt<FullScreenHost>(), &FullScreenHost::closed);
    ASSERT_TRUE(spinUntil([&] {
        settle();
        return harness->property("viewerImage", "status").toInt() == 1;  // Image.Ready
    }));
    // A tap on the picture hides the bars; the arrow still pages.
    QTest::mouseClick(harness->window(), Qt::LeftButton, Qt::NoModifier, QPoint(500, 400));
    settle();
    EXPECT_FALSE(viewer()->chromeVisible());
    harness->key(Qt::Key_Right);
    settle();
    EXPECT_EQ(viewer()->currentIndex(), 1) << "the keyboard stayed with the viewer";

    // A slow drag of 80 px springs back, one of 200 px closes.
    mouseDrag(harness->window(), {500, 300}, {500, 380}, 16, 50);
    settle();
    EXPECT_EQ(closed.count(), 0);
    ASSERT_TRUE(viewer());
    EXPECT_FALSE(viewer()->dragging());
    mouseDrag(harness->window(), {500, 300}, {500, 500}, 20, 50);
    settle();
    EXPECT_EQ(closed.count(), 1);
    EXPECT_TRUE(harness->find("timeline")->isEnabled()) << "what the viewer covered takes the pointer again";
}

TEST_F(ImageViewerFromTimeline, ATapOnTheZoomedPictureShowsOrHidesTheBarsATapBesideItCloses) {
    openFirstPictureByAClick();
    QSignalSpy closed(&getIt<FullScreenHost>(), &FullScreenHost::closed);
    QWindow *window = harness->window();
    const auto tapAt = [&](QPoint at) {
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, at);
        settle();
    };
    // The picture is decoded off the UI thread: until it is drawn, there is only backdrop to tap.
    ASSERT_TRUE(spinUntil([&] {
        settle();
        return harness->property("viewerImage", "status").toInt() == 1;  // Image.Ready
    }));
    for (int i = 0; i < 3; ++i) harness->click("zoomInButton");
    ASSERT_EQ(harness->property("zoomLabel", "text").toString(), "250%");
    // Zoomed, the picture covers the window: the middle and a point well off the centre are both on it.
    for (const QPoint at : {QPoint(500, 400), QPoint(150, 300)}) {
        const bool before = viewer()->chromeVisible();
        tapAt(at);
        ASSERT_TRUE(viewer()) << "a tap on the picture closed the viewer";
        EXPECT_NE(viewer()->chromeVisible(), before) << "at " << at.x() << "," << at.y();
    }
    EXPECT_EQ(closed.count(), 0);

    // Back at 100 %, the backdrop beside the picture closes it.
    viewer()->setScale(1);
    settle();
    tapAt(QPoint(20, 400));
    EXPECT_EQ(closed.count(), 1);
}

TEST_F(ImageViewerFromTimeline, TheSavedNoticeLastsUntilClosedAndStaysBeneathTheNextFullScreenScreen) {
    openFirstPictureByAClick();
    harness->click("fileButton");
    ASSERT_TRUE(spinUntil([&] { return snackBar.shown(); }));
    settle();
    ASSERT_TRUE(snackBar.text().startsWith("Сохранено: "));
    EXPECT_TRUE(noticeShownBy("fullScreenNotices")) << "the viewer shows its own notice above itself";
    // It offers the saved copy until the user is done with it, not for a time.
    clock.advance(std::chrono::minutes(10));
    settle();
    EXPECT_TRUE(snackBar.shown());

    // Closed, the viewer leaves the notice in the window.
    harness->key(Qt::Key_Escape);
    settle();
    ASSERT_FALSE(viewer());
    EXPECT_TRUE(noticeShownBy("windowNotices"));

    // The next full-screen screen covers it; it is back when that one goes.
    ASSERT_TRUE(ImageViewerScreen::showUrl("image/png", "", "https://cdn.example/m.png"));
    settle();
    ASSERT_TRUE(viewer());
    EXPECT_FALSE(noticeShownBy("fullScreenNotices"));
    // A notice raised over that screen shows above it.
    snackBar.showMessage("Не удалось сохранить файл", std::chrono::seconds(4));
    settle();
    EXPECT_TRUE(noticeShownBy("fullScreenNotices"));
    EXPECT_FALSE(harness->find("snackBarClose")->isVisible()) << "a notice for a time has no close";
    clock.advance(std::chrono::seconds(4));
    settle();
    EXPECT_FALSE(snackBar.shown());

    // A lasting notice closes by its close button.
    snackBar.showMessage("Сохранено: /x.png", Millis{0}, "Показать", [] {});
    settle();
    QQuickItem *bar = noticeShownBy("fullScreenNotices");
    ASSERT_TRUE(bar);
    QQuickItem *close = nullptr;
    QList<QQuickItem *> pending{bar};
    while (!pending.isEmpty() && !close) {
        QQuickItem *item = pending.takeFirst();
        if (item->objectName() == "snackBarClose") close = item;
        pending << item->childItems();
    }
    ASSERT_TRUE(close && close->isVisible());
    harness->click(close);
    settle();
    EXPECT_FALSE(snackBar.shown());
}
