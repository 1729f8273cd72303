/*
 * Tests the document behind the image editor: turns, crops, drawn marks, region effects, text and
 * the undo history. Most tests start from a picture in four coloured quadrants, apply steps,
 * render, and read single pixels, whose colours tell which part of the original landed there.
 * Points and rectangles are given in the coordinates of the picture as shown at that moment, so
 * the order of steps matters: the same crop after a turn cuts a different part. Steps that would
 * change nothing or have too little to work with are expected to return false, and several tests
 * also check that they leave no change behind.
 */
#include "presentation/widgets/image_editor/image_edit_document.h"

#include <gtest/gtest.h>

using namespace vintorra;
using OperationKind = EditOperation::Kind;

namespace {

const QRgb kRed = qRgb(255, 0, 0), kGreen = qRgb(0, 255, 0), kBlue = qRgb(0, 0, 255), kYellow = qRgb(255, 255, 0);

// A picture in four coloured quadrants (red top-left, blue top-right, green bottom-left, yellow
// bottom-right), so a pixel of the result tells where it came from.
QImage editQuadrants(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32);
    // In a 40 × 20 picture the colours meet at x = 20 and y = 10: pixel (19, 9) is red and (20, 9)
    // is blue.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, x < w / 2 ? (y < h / 2 ? kRed : kGreen) : (y < h / 2 ? kBlue : kYellow));
    return image;
}

// Forces full alpha so that pixels compare by colour alone, whatever alpha the rendered format
// reports. The expected values from qRgb have full alpha too.
QRgb at(const QImage &image, int x, int y) { return image.pixel(x, y) | 0xFF000000u; }

// The line style is left at its default.
EditPen filledPen(QColor color) {
    EditPen pen;
    pen.color = color;
    pen.width = 2;
    pen.filled = true;
    return pen;
}

// The four corners of the shown picture, clockwise from the top-left.
QList<QRgb> corners(const QImage &image) {
    // The last column and row are one less than the size, as pixel indices start at 0.
    const int r = image.width() - 1, b = image.height() - 1;
    return {at(image, 0, 0), at(image, r, 0), at(image, r, b), at(image, 0, b)};
}

} // namespace

TEST(ImageEditDocument, TurnsMirrorsAndCropsShowTheRightPartTheRightWayRound) {
    struct Case {
        const char *what;
        std::function<void(ImageEditDocument &)> steps;
        QSize shown;
        QList<QRgb> corners;  // clockwise from the top-left
    };
    // The corners can be traced by hand. A clockwise quarter turn moves the bottom-left corner to
    // the top-left, so red, blue, yellow, green becomes green, red, blue, yellow and 40 × 20
    // becomes 20 × 40. Mirroring that left-right swaps the two corners of the top and of the
    // bottom row: red, green, yellow, blue. The second crop is measured from the result of the
    // first, a 20 × 20 picture with blue above yellow, so its lower ten rows are plain yellow.
    const Case cases[] = {
        {"untouched", [](auto &) {}, {40, 20}, {kRed, kBlue, kYellow, kGreen}},
        {"a quarter turn clockwise", [](auto &d) { d.rotate(1); }, {20, 40}, {kGreen, kRed, kBlue, kYellow}},
        {"a quarter turn back", [](auto &d) { d.rotate(-1); }, {20, 40}, {kBlue, kYellow, kGreen, kRed}},
        {"half a turn", [](auto &d) { d.rotate(2); }, {40, 20}, {kYellow, kGreen, kRed, kBlue}},
        {"mirrored left-right", [](auto &d) { d.flip(true); }, {40, 20}, {kBlue, kRed, kGreen, kYellow}},
        {"mirrored top-bottom", [](auto &d) { d.flip(false); }, {40, 20}, {kGreen, kYellow, kBlue, kRed}},
        {"turned, then mirrored as shown", [](auto &d) { d.rotate(1), d.flip(true); }, {20, 40},
         {kRed, kGreen, kYellow, kBlue}},
        {"the right half kept", [](auto &d) { d.cropTo(QRectF(20, 0, 20, 20)); }, {20, 20}, {kBlue, kBlue, kYellow, kYellow}},
        {"turned, then the shown top half kept", [](auto &d) { d.rotate(1), d.cropTo(QRectF(0, 0, 20, 20)); }, {20, 20},
         {kGreen, kRed, kRed, kGreen}},
        {"a crop beyond the picture is clipped", [](auto &d) { d.cropTo(QRectF(-10, 10, 100, 100)); }, {40, 10},
         {kGreen, kYellow, kYellow, kGreen}},
        {"a second crop cuts from the first", [](auto &d) { d.cropTo(QRectF(20, 0, 20, 20)), d.cropTo(QRectF(0, 10, 20, 10)); },
         {20, 10}, {kYellow, kYellow, kYellow, kYellow}},
        {"reset after all of it", [](auto &d) { d.rotate(1), d.flip(false), d.cropTo(QRectF(0, 0, 5, 5)), d.resetTransform(); },
         {40, 20}, {kRed, kBlue, kYellow, kGreen}},
    };
    for (const Case &c : cases) {
        // A fresh document per case, so that the steps of one case do not add up with those of
        // another.
        ImageEditDocument doc(editQuadrants(40, 20));
        c.steps(doc);
        // The size is checked twice because the document reports it separately from rendering, and
        // the two must agree.
        EXPECT_EQ(doc.shownSize(), c.shown) << c.what;
        const QImage shown = doc.render();
        EXPECT_EQ(shown.size(), c.shown) << c.what;
        EXPECT_EQ(corners(shown), c.corners) << c.what;
        // Shown and original positions map onto each other both ways.
        for (const QPointF p : {QPointF(0, 0), QPointF(3.5, 7), QPointF(c.shown.width(), c.shown.height())})
            EXPECT_EQ(doc.toShown(doc.toSource(p)), p) << c.what;
    }
}

TEST(ImageEditDocument, ACropWithNothingLeftIsRefused) {
    ImageEditDocument doc(editQuadrants(40, 20));
    // This rectangle starts at (50, 50), wholly outside the 40 × 20 picture, so clipping leaves
    // nothing. A rectangle that is partly outside is accepted, as the table above shows.
    EXPECT_FALSE(doc.cropTo(QRectF(50, 50, 10, 10)));
    EXPECT_FALSE(doc.cropTo(QRectF(0, 0, 40, 20))) << "the whole picture is no crop";
    EXPECT_FALSE(doc.resetTransform()) << "nothing to reset";
    // Refused steps must not enter the history, or the document would claim changes that nobody
    // made.
    EXPECT_FALSE(doc.hasChanges());
}

// Marks live on the picture: one drawn on the turned picture stays on the same spot of the original
// when the turn is reset, and turns with the picture.
TEST(ImageEditDocument, AMarkDrawnOnTheTurnedPictureStaysOnItsSpot) {
    ImageEditDocument doc(editQuadrants(40, 20));
    doc.rotate(1);
    // The shown top-left corner of the turned picture is the original's bottom-left.
    ASSERT_TRUE(doc.addShape(OperationKind::rectangle, {QPointF(0, 0), QPointF(6, 6)}, filledPen(Qt::black)));
    EXPECT_EQ(at(doc.render(), 2, 2), qRgb(0, 0, 0));
    doc.resetTransform();
    const QImage original = doc.render();
    // The clockwise turn takes the original pixel (x, y) to the shown (19 - y, x). The shown (2,
    // 2) checked above is therefore the original (2, 17), where the mark has to be once the turn
    // is gone.
    EXPECT_EQ(at(original, 2, 17), qRgb(0, 0, 0));
    EXPECT_EQ(at(original, 2, 2), kRed) << "the top-left stays as it was";
}

TEST(ImageEditDocument, UndoAndRedoWalkTheStepsAndANewStepDropsWhatCouldBeRedone) {
    ImageEditDocument doc(editQuadrants(40, 20));
    const QImage untouched = doc.render();
    // Draws a filled square of 4 × 4 at the given x. The calls use x = 2, 10 and 20, so the marks
    // do not overlap and each state of the history renders differently.
    auto drawAt = [&](int x, QColor colour) {
        return doc.addShape(OperationKind::rectangle, {QPointF(x, 2), QPointF(x + 4, 6)}, filledPen(colour));
    };
    EXPECT_FALSE(doc.canUndo());
    EXPECT_FALSE(doc.undo());
    ASSERT_TRUE(drawAt(2, Qt::black));
    const QImage afterFirst = doc.render();
    ASSERT_TRUE(drawAt(10, Qt::white));
    const QImage afterTwo = doc.render();
    doc.rotate(1);
    const QImage afterAll = doc.render();

    struct Step {
        const char *action;
        bool done;
        QImage expected;
        bool canUndo;
        bool canRedo;
    };
    // Three steps are done at this point: two marks and the turn. The table walks the number of
    // done steps through 2, 1, 2, 1, 0, 0, 1. The sixth row tries to undo with nothing left, which
    // must return false and change neither the picture nor what can be redone.
    const Step steps[] = {
        {"undo", true, afterTwo, true, true},  // the turn
        {"undo", true, afterFirst, true, true},
        {"redo", true, afterTwo, true, true},
        {"undo", true, afterFirst, true, true},
        {"undo", true, untouched, false, true},
        {"undo", false, untouched, false, true},
        {"redo", true, afterFirst, true, true},
    };
    for (const Step &s : steps) {
        // QByteArray compares the text; comparing the two char pointers would compare addresses.
        const bool done = QByteArray(s.action) == "undo" ? doc.undo() : doc.redo();
        EXPECT_EQ(done, s.done) << s.action;
        EXPECT_EQ(doc.render(), s.expected) << s.action;
        EXPECT_EQ(doc.canUndo(), s.canUndo) << s.action;
        EXPECT_EQ(doc.canRedo(), s.canRedo) << s.action;
    }
    // One step is done after the table, so two redos bring back the second mark and the turn, and
    // a third has nothing to do.
    EXPECT_TRUE(doc.redo());
    EXPECT_TRUE(doc.redo());
    EXPECT_EQ(doc.render(), afterAll) << "every step redone";
    EXPECT_FALSE(doc.redo());

    // Two undos leave the first mark alone. The new mark makes two operations, and the old second
    // mark and the turn can no longer be reached.
    doc.undo();
    doc.undo();
    ASSERT_TRUE(drawAt(20, Qt::black));
    EXPECT_FALSE(doc.canRedo()) << "a new step ends what could be redone";
    EXPECT_EQ(doc.operations().size(), 2);
    doc.undo();
    doc.undo();
    EXPECT_FALSE(doc.hasChanges());
    EXPECT_EQ(doc.render(), untouched);
}

TEST(ImageEditDocument, TheHistoryKeepsAThousandSteps) {
    ImageEditDocument doc(editQuadrants(8, 8));
    // Five more steps than the history holds. Once it has been undone to its end, the five oldest
    // flips remain, and because five is odd the picture is left mirrored; an even number would
    // look untouched.
    for (int i = 0; i < ImageEditDocument::kMaxUndoSteps + 5; ++i) doc.flip(true);
    int undone = 0;
    while (doc.undo()) ++undone;
    EXPECT_EQ(undone, ImageEditDocument::kMaxUndoSteps);
    // Having nothing left to undo is not the same as being unchanged: steps that dropped out of
    // the history still count as changes.
    EXPECT_TRUE(doc.hasChanges()) << "the oldest steps stay done";
    EXPECT_EQ(corners(doc.render()), (QList<QRgb>{kBlue, kRed, kGreen, kYellow})) << "five flips stay: mirrored";
}

TEST(ImageEditDocument, ShapesAndTheirRefusals) {
    struct Case {
        OperationKind kind;
        QList<QPointF> points;
        bool added;
        QPoint marked;    // a pixel the mark covers
        QPoint untouched; // a pixel it leaves
    };
    // The refusals mark the least a shape needs: a line must have some length and a polygon three
    // points, while a single freehand point is enough for a dot. The ellipse has to leave the
    // corner of its box free, which tells it from the rectangle with the same points.
    const Case cases[] = {
        {OperationKind::freehand, {{5, 5}}, true, {5, 5}, {15, 5}},
        {OperationKind::freehand, {{2, 10}, {30, 10}}, true, {20, 10}, {20, 4}},
        {OperationKind::line, {{2, 10}, {30, 10}}, true, {20, 10}, {20, 4}},
        {OperationKind::line, {{5, 5}, {5, 5}}, false, {}, {}},
        {OperationKind::arrow, {{2, 10}, {30, 10}}, true, {28, 10}, {5, 4}},
        {OperationKind::rectangle, {{2, 2}, {12, 12}}, true, {7, 7}, {20, 7}},
        {OperationKind::ellipse, {{2, 2}, {12, 12}}, true, {7, 7}, {2, 2}},
        {OperationKind::polygon, {{2, 2}, {12, 2}, {7, 12}}, true, {7, 5}, {2, 12}},
        {OperationKind::polygon, {{2, 2}, {12, 2}}, false, {}, {}},
        {OperationKind::blur, {{2, 2}, {12, 12}}, false, {}, {}},  // not a shape
    };
    for (const Case &c : cases) {
        ImageEditDocument doc(editQuadrants(40, 20));
        EditPen pen = filledPen(Qt::black);
        // Four pixels wide, so that a line along y = 10 reaches about two pixels to either side:
        // the pixel tested at (20, 10) is well inside it and (20, 4) well outside.
        pen.width = 4;
        EXPECT_EQ(doc.addShape(c.kind, c.points, pen), c.added) << int(c.kind);
        // A refused shape has no pixels to look at, so its empty points in the table are not used.
        if (!c.added) {
            EXPECT_FALSE(doc.hasChanges());
            continue;
        }
        const QImage shown = doc.render();
        EXPECT_EQ(at(shown, c.marked.x(), c.marked.y()), qRgb(0, 0, 0)) << int(c.kind);
        EXPECT_NE(at(shown, c.untouched.x(), c.untouched.y()), qRgb(0, 0, 0)) << int(c.kind);
    }
}

TEST(ImageEditDocument, ADashedLineLeavesGaps) {
    ImageEditDocument doc(editQuadrants(200, 20));
    EditPen pen;
    pen.color = Qt::black;
    pen.width = 4;
    pen.style = EditLineStyle::dashed;
    ASSERT_TRUE(doc.addShape(OperationKind::line, {QPointF(0, 5), QPointF(100, 5)}, pen));
    const QImage shown = doc.render();
    int black = 0;
    // Counts the pure black pixels along the middle of the line. The first 100 columns of row 5
    // lie in the red quadrant, so black there can come from the line alone. More than 30 shows
    // that it was drawn, fewer than 80 that it has gaps.
    for (int x = 0; x < 100; ++x) black += at(shown, x, 5) == qRgb(0, 0, 0);
    EXPECT_GT(black, 30);
    EXPECT_LT(black, 80) << "a dashed line is not solid";
}

// The eraser shows the original again where it passes, over every mark below it, and nowhere else.
TEST(ImageEditDocument, TheEraserBringsBackTheOriginal) {
    ImageEditDocument doc(editQuadrants(40, 20));
    ASSERT_TRUE(doc.addShape(OperationKind::rectangle, {QPointF(0, 0), QPointF(40, 20)}, filledPen(Qt::black)));
    ASSERT_TRUE(doc.addRegionEffect(OperationKind::pixelate, QRectF(0, 0, 40, 20), 4));
    // A stroke 4 wide along y = 5 clears roughly rows 3 to 7 across the whole width. Row 15 stays
    // black, because pixelating an area that is already plain black does not change it.
    ASSERT_TRUE(doc.addEraser({QPointF(0, 5), QPointF(40, 5)}, 4));
    const QImage shown = doc.render();
    EXPECT_EQ(at(shown, 5, 5), kRed);
    EXPECT_EQ(at(shown, 35, 5), kBlue);
    EXPECT_EQ(at(shown, 5, 15), qRgb(0, 0, 0));
    // Without a point the eraser has no path, so it is refused.
    EXPECT_FALSE(doc.addEraser({}, 4));
}

TEST(ImageEditDocument, BlurAndPixelateChangeOnlyTheirRegion) {
    ImageEditDocument doc(editQuadrants(40, 40));
    ASSERT_TRUE(doc.addRegionEffect(OperationKind::blur, QRectF(10, 10, 20, 20), 6));
    QImage shown = doc.render();
    EXPECT_EQ(at(shown, 5, 5), kRed) << "outside the region";
    // The colours meet at x = 20, so column 19 is the last red one, and row 15 is in the upper
    // half, where its neighbour is blue. Without a blur this pixel would have no blue at all.
    const QRgb edge = at(shown, 19, 15);  // next to the red-blue border
    EXPECT_GT(qRed(edge), 0);
    EXPECT_GT(qBlue(edge), 0) << "colours from both sides mix";
    // Takes the blur back, so that the pixelation below starts from the plain quadrants.
    doc.undo();

    // An 8 × 8 region with blocks of 8 is a single block. It covers columns 16 to 23, four red and
    // four blue, so its one colour cannot be pure red, while column 15 just beside it must stay
    // red.
    ASSERT_TRUE(doc.addRegionEffect(OperationKind::pixelate, QRectF(16, 0, 8, 8), 8));
    shown = doc.render();
    EXPECT_EQ(at(shown, 16, 0), at(shown, 23, 7)) << "one block, one colour";
    EXPECT_NE(at(shown, 16, 0), kRed);
    EXPECT_EQ(at(shown, 15, 0), kRed);
    EXPECT_FALSE(doc.addRegionEffect(OperationKind::blur, QRectF(45, 45, 10, 10), 6)) << "outside the picture";
    // A strength of 0 would change nothing and is refused like a region outside the picture.
    EXPECT_FALSE(doc.addRegionEffect(OperationKind::blur, QRectF(0, 0, 10, 10), 0));
}

// Text written on a turned picture reads upright there: its box grows right and down from where it
// was put, as shown.
TEST(ImageEditDocument, TextReadsUprightWhereItWasWritten) {
    ImageEditDocument doc(editQuadrants(200, 100));
    // The turn comes before the text, so the text has to follow the axes of the shown 100 × 200
    // picture and not those of the original.
    doc.rotate(1);
    ASSERT_TRUE(doc.addText(QPointF(20, 20), "Привет", QColor(Qt::magenta), 20, true));
    const QImage shown = doc.render();
    EXPECT_EQ(at(shown, 22, 22), QColor(Qt::magenta).rgb());
    // This pixel is 40 to the right of the start but only 4 below it. Text laid out along the
    // original's axes would run down or up the shown picture and miss it. The two pixels after it
    // lie just left of and just above the start and must stay free.
    EXPECT_EQ(at(shown, 60, 24), QColor(Qt::magenta).rgb());
    EXPECT_NE(at(shown, 18, 22), QColor(Qt::magenta).rgb());
    EXPECT_NE(at(shown, 22, 18), QColor(Qt::magenta).rgb());
    EXPECT_FALSE(doc.addText(QPointF(5, 5), "   ", Qt::red, 20, false)) << "blank text is no step";
}

TEST(ImageEditDocument, AHexagonHasSixCornersOnItsBox) {
    const QList<QPointF> corners = ImageEditDocument::hexagonIn(QRectF(0, 0, 20, 10));
    ASSERT_EQ(corners.size(), 6);
    // Corner 0 is the middle of the right side, and corner 3, half way round, touches the left
    // side. The latter is compared with a tolerance to allow for rounding.
    EXPECT_EQ(corners[0], QPointF(20, 5));
    EXPECT_NEAR(corners[3].x(), 0, 1e-9);
}
