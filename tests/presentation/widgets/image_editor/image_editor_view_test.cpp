/*
 * Tests the image editor screen as a user meets it, with real mouse and key events sent to a
 * window. The fixture loads a picture into a model, gives the model to the QML screen and opens
 * it; the tests then press buttons by object name and drag on the canvas. Events go from the
 * screen through the canvas to the model's document, and the checks read that document, so they
 * cover the whole way. Positions are written in picture pixels and converted to window
 * coordinates, which keeps the tests independent of how large the picture is shown.
 */
#include "presentation/widgets/image_editor/image_editor_canvas.h"
#include "presentation/widgets/image_editor/image_editor_model.h"

#include "manual_clock.h"
#include "qml_harness.h"
#include "support/async_helpers.h"
#include "support/image_bytes.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// The editor screen over a 400 × 200 picture, opened in the harness as the composer opens it.
class ImageEditorView : public ::testing::Test {
protected:
    // The models receive its address, so it has to outlive them. It is declared ahead of the
    // harness and is therefore destroyed after it.
    ManualClock clock;
    std::unique_ptr<QmlHarness> harness;
    ImageEditorModel *editor = nullptr;
    QObject *screen = nullptr;

    void SetUp() override {
        harness = std::make_unique<QmlHarness>();
        // The screen is an inner object of the loaded item, so an alias makes it readable from C++
        // as a property of the root.
        QQuickItem *root = harness->loadInline("Item { property alias screen: s\n ImageEditorScreen { id: s } }", QSize(1000, 700));
        ASSERT_TRUE(root) << harness->errors().toStdString();
        screen = qvariant_cast<QObject *>(root->property("screen"));
        ASSERT_TRUE(screen);
        editor = new ImageEditorModel(&clock, root);
        ASSERT_TRUE(editor->load(filledImage(QSize(400, 200), Qt::darkCyan), "photo.png", "image/png"));
        // The model already has its picture when the screen gets it, and the screen has its model
        // before it opens.
        screen->setProperty("editor", QVariant::fromValue(editor));
        QMetaObject::invokeMethod(screen, "open");
        harness->settle();
    }
    void TearDown() override { harness.reset(); }

    ImageEditorCanvas *canvas() const { return qobject_cast<ImageEditorCanvas *>(harness->find("editorCanvas")); }
    // A point of the picture as shown, in window coordinates.
    QPoint at(double x, double y) const {
        // With a scale of 2 and a picture that starts at (10, 30) on the canvas, picture point
        // (100, 50) is canvas point (210, 130), which is then mapped to the window. The result is
        // rounded to whole pixels, so the tests allow a small error when they compare positions.
        const QRectF picture = canvas()->pictureRect();
        const double scale = canvas()->pictureScale();
        return canvas()->mapToScene(picture.topLeft() + QPointF(x * scale, y * scale)).toPoint();
    }
    void drag(QPointF from, QPointF to) {
        QTest::mousePress(harness->window(), Qt::LeftButton, {}, at(from.x(), from.y()));
        // The pointer goes in four equal moves, as a single jump would leave no path to follow.
        // From (20, 20) to (200, 150) it passes (65, 52.5), (110, 85) and (155, 117.5), and the
        // fourth move reaches the end before the button is released.
        for (int step = 1; step <= 4; ++step) {
            const QPointF p = from + (to - from) * step / 4.0;
            QTest::mouseMove(harness->window(), at(p.x(), p.y()));
        }
        QTest::mouseRelease(harness->window(), Qt::LeftButton, {}, at(to.x(), to.y()));
        harness->settle();
    }
    QString title() const { return harness->property("editorTitle", "text").toString(); }
    // Keeps a picture of the window under this name to be looked at by a person; nothing is
    // compared here.
    void review(const QString &name) { harness->saveForReview(name); }
};

} // namespace

TEST_F(ImageEditorView, DrawingWithTheMouseMakesStepsThatUndoAndRedo) {
    ASSERT_TRUE(canvas());
    EXPECT_EQ(title(), "Рисование");
    EXPECT_EQ(editor->tool(), "freehand");
    EXPECT_FALSE(harness->property("editorUndo", "enabled").toBool());
    drag({20, 20}, {200, 150});
    ASSERT_EQ(editor->document().operations().size(), 1);
    EXPECT_EQ(editor->document().operations()[0].kind, EditOperation::Kind::freehand);
    EXPECT_GE(editor->document().operations()[0].points.size(), 4) << "the path follows the pointer";

    // The options are chosen before the drag, because the stroke takes the pen that is set when it
    // is drawn. The number in colour_5 is an index into the model's colours, the one in width_14 a
    // width in screen pixels, and style_1 is the dashed line.
    harness->click("tool_arrow");
    harness->click("colour_5");
    harness->click("width_14");
    harness->click("style_1");
    EXPECT_EQ(editor->tool(), "arrow");
    drag({300, 20}, {350, 180});
    ASSERT_EQ(editor->document().operations().size(), 2);
    const EditOperation arrow = editor->document().operations()[1];
    EXPECT_EQ(arrow.kind, EditOperation::Kind::arrow);
    EXPECT_EQ(arrow.pen.color, ImageEditorModel::colors()[5].value<QColor>());
    EXPECT_EQ(arrow.pen.style, EditLineStyle::dashed);
    // The document keeps widths in picture pixels, so the chosen 14 is divided by the scale: at a
    // scale of 2 it would be stored as 7 and still look 14 wide.
    EXPECT_NEAR(arrow.pen.width, 14 / canvas()->pictureScale(), 1e-9) << "the width as chosen on screen";
    EXPECT_NEAR(arrow.points[0].x(), 300, 1.0);
    review("editor-drawing");

    harness->click("editorUndo");
    EXPECT_EQ(editor->document().operations().size(), 1);
    EXPECT_TRUE(harness->property("editorRedo", "enabled").toBool());
    // The button above took back the arrow, and this takes back the freehand stroke. The next two
    // shortcuts redo one step each, so both marks are there again.
    harness->key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(editor->hasChanges());
    harness->key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    harness->key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(editor->document().operations().size(), 2);

    // A polygon: a click per corner, Enter closes it.
    harness->click("tool_polygon");
    // The three window positions are worked out before the first click is sent.
    for (const QPoint p : {at(50, 50), at(150, 60), at(100, 150)}) QTest::mouseClick(harness->window(), Qt::LeftButton, {}, p);
    harness->settle();
    // The corners wait on the canvas while the polygon is open. Enter turns them into one
    // operation of the document, the third.
    EXPECT_EQ(canvas()->polygonCorners(), 3);
    harness->key(Qt::Key_Return);
    ASSERT_EQ(editor->document().operations().size(), 3);
    EXPECT_EQ(editor->document().operations()[2].kind, EditOperation::Kind::polygon);
}

TEST_F(ImageEditorView, TextGoesWhereTheUserClicked) {
    harness->click("group_text");
    EXPECT_EQ(title(), "Текст");
    EXPECT_EQ(editor->tool(), "text");
    EXPECT_FALSE(harness->isShown("textEntry"));
    QTest::mouseClick(harness->window(), Qt::LeftButton, {}, at(100, 50));
    harness->settle();
    ASSERT_TRUE(harness->isShown("textEntry"));
    EXPECT_EQ(harness->property("textInput", "placeholderText").toString(), "Введите текст");
    // An empty text cannot be confirmed, so the button stays disabled until something is typed.
    EXPECT_FALSE(harness->property("textDone", "enabled").toBool());
    // The keys go to the window and nobody clicks the field first, so the letters arrive only if
    // the entry took the focus when it appeared.
    for (const char c : QByteArray("Hi")) QTest::keyClick(harness->window(), c);
    harness->settle();
    review("editor-text");
    harness->key(Qt::Key_Return);
    EXPECT_FALSE(harness->isShown("textEntry"));
    ASSERT_EQ(editor->document().operations().size(), 1);
    const EditOperation text = editor->document().operations()[0];
    EXPECT_EQ(text.text, "Hi");
    EXPECT_NEAR(text.points[0].x(), 100, 1.0);
    EXPECT_NEAR(text.points[0].y(), 50, 1.0);

    // Escape leaves the text unwritten, not the editor.
    QTest::mouseClick(harness->window(), Qt::LeftButton, {}, at(10, 10));
    harness->settle();
    harness->key(Qt::Key_Escape);
    EXPECT_FALSE(harness->isShown("textEntry"));
    // The document already holds the first text, so an Escape that got as far as the editor would
    // have asked about closing. That no question appears shows that the entry kept the key.
    EXPECT_FALSE(harness->isShown("confirmCloseButton"));
    EXPECT_EQ(editor->document().operations().size(), 1);
}

TEST_F(ImageEditorView, CropTurnAndBlurFromTheirBars) {
    harness->click("group_crop");
    EXPECT_EQ(title(), "Обрезка и поворот");
    EXPECT_FALSE(harness->property("action_crop", "enabled").toBool()) << "nothing framed yet";
    // The drag only frames an area of 200 × 100; the picture is cut when the crop button is
    // pressed.
    drag({100, 50}, {300, 150});
    EXPECT_TRUE(canvas()->hasCropSelection());
    review("editor-crop-frame");
    harness->click("action_crop");
    EXPECT_EQ(editor->shownWidth(), 200);
    EXPECT_EQ(editor->shownHeight(), 100);
    // The turn swaps the sides of the cropped 200 × 100 picture, so the width becomes 100. The
    // reset after it removes the turn and the crop together, which brings back the full width of
    // 400.
    harness->click("action_rotateRight");
    EXPECT_EQ(editor->shownWidth(), 100);
    harness->click("action_reset");
    EXPECT_EQ(editor->shownWidth(), 400);

    harness->click("group_blur");
    EXPECT_EQ(title(), "Размытие");
    EXPECT_EQ(editor->tool(), "blur");
    harness->click("tool_pixelate");
    // Unlike the crop frame, a dragged region needs no button to confirm it: releasing the mouse
    // makes the step.
    drag({10, 10}, {120, 90});
    ASSERT_EQ(editor->document().operations().last().kind, EditOperation::Kind::pixelate);
}

// Leaving with changes asks first; "Отмена" stays, "Закрыть" leaves without a result.
TEST_F(ImageEditorView, LeavingWithChangesAsksFirst) {
    QSignalSpy closed(editor, &ImageEditorModel::closed);
    QSignalSpy completed(editor, &ImageEditorModel::completed);
    drag({20, 20}, {100, 100});
    harness->key(Qt::Key_Escape);
    ASSERT_TRUE(harness->isShown("confirmCloseButton"));
    QObject *dialog = nullptr;
    // The dialog is looked up by object name anywhere below the screen; the pointer stays null if
    // there is none, which the next line catches.
    for (QObject *o : screen->findChildren<QObject *>("confirmClose")) dialog = o;
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->property("title").toString(), "Закрыть редактор?");
    EXPECT_EQ(harness->property("confirmCancel", "text").toString(), "Отмена");
    EXPECT_EQ(harness->property("confirmCloseButton", "text").toString(), "Закрыть");
    review("editor-close-confirmation");
    harness->click("confirmCancel");
    EXPECT_EQ(closed.count(), 0);
    EXPECT_TRUE(screen->property("opened").toBool());

    // The back button has to lead to the same question as Escape, and this time the answer is to
    // leave.
    harness->click("editorBack");
    harness->click("confirmCloseButton");
    EXPECT_EQ(closed.count(), 1);
    // Closing without a result must not look like finishing: a listener on completed would
    // otherwise receive a picture the user gave up.
    EXPECT_EQ(completed.count(), 0);
    EXPECT_FALSE(screen->property("visible").toBool());
}

TEST_F(ImageEditorView, WithoutChangesItClosesAtOnceAndDoneHandsTheResult) {
    QSignalSpy closed(editor, &ImageEditorModel::closed);
    harness->key(Qt::Key_Escape);
    EXPECT_EQ(closed.count(), 1) << "nothing to lose, nothing to ask";
    EXPECT_FALSE(harness->isShown("confirmCloseButton"));

    // Opened again on a new picture: done makes the result and closes.
    auto *second = new ImageEditorModel(&clock, harness->root());
    ASSERT_TRUE(second->load(filledImage(QSize(3000, 1000), Qt::red), "big.png", "image/png"));
    screen->setProperty("editor", QVariant::fromValue(second));
    QMetaObject::invokeMethod(screen, "open");
    harness->settle();
    QSignalSpy completed(second, &ImageEditorModel::completed);
    harness->click("editorDone");
    // The result need not be ready when the click returns, so the event loop runs until the signal
    // has arrived.
    ASSERT_TRUE(spinUntil([&] { return completed.count() == 1; }));
    const auto result = completed.first().first().value<ImageEditorResult>();
    EXPECT_EQ(result.mimeType, "image/jpeg");
    // The longer side goes from 3000 to 2000, and 1000 × 2000 / 3000 = 666.7 rounds to 667. The
    // source was a PNG, but plain red has no transparency, so the result is a JPEG.
    EXPECT_EQ(result.size, QSize(2000, 667));
    // The time in the name comes from the clock the test controls, so it can be predicted exactly.
    EXPECT_EQ(result.fileName, QString("edited_%1_big.jpg").arg(clock.now().toMSecsSinceEpoch()));
    harness->settle();
    EXPECT_FALSE(screen->property("visible").toBool());
}
