/*
 * Checks the avatar crop from the arithmetic up to the finished PNG. AvatarCropGeometry fits a
 * picture over a square frame, applies zoom and pan, and maps output pixels back to the source. A
 * CropTransform holds a scale and an offset in frame units, so the same values serve the gestures
 * and the rendering. AvatarCropController keeps that transform between calls and reports through
 * signals. The tests use a frame of 200 and an output of 512.
 */
#include "presentation/widgets/profile/avatar_crop_controller.h"
#include "support/image_bytes.h"

#include <QBuffer>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace vintorra;

namespace {

// A picture in four coloured quadrants, so a pixel of the output tells where it came from.
QImage quadrants(int w, int h) {
    // Every pixel is written with full opacity, so transparency in the output can come only from
    // the crop.
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, x < w / 2 ? (y < h / 2 ? qRgb(255, 0, 0) : qRgb(0, 255, 0))
                                           : (y < h / 2 ? qRgb(0, 0, 255) : qRgb(255, 255, 0)));
    return image;
}

QByteArray png(const QImage &image) { return vintorra::testing::encodedImage(image); }

} // namespace

// The shorter side is scaled to the frame and the longer one overflows: 800x400 becomes 400x200,
// with 200 units left to pan across.
TEST(AvatarCropGeometry, LayoutCoversTheFrameWithTheShorterSide) {
    EXPECT_EQ(AvatarCropGeometry::layoutSize({300, 300}, 200), QSizeF(200, 200));
    EXPECT_EQ(AvatarCropGeometry::layoutSize({800, 400}, 200), QSizeF(400, 200));
    EXPECT_EQ(AvatarCropGeometry::layoutSize({400, 800}, 200), QSizeF(200, 400));
}

// The point under the frame's centre, 100, has to stay there. From scale 1 and offset -50 that
// point is 150, so at scale 4 the offset becomes 100 - 4 * 150 = -500; vertically it is 100 - 4 *
// 100 = -300.
TEST(AvatarCropGeometry, SliderZoomKeepsTheCentrePoint) {
    struct Case {
        CropTransform from;
        double to;
        CropTransform expected;
    };
    const Case cases[] = {
        {{1, 0, 0}, 2, {2, -100, -100}},
        {{2, -100, -100}, 1, {1, 0, 0}},
        {{1, -50, 0}, 4, {4, -500, -300}},
        {{0, 5, 5}, 2, {0, 5, 5}},  // a zero scale is left alone
    };
    for (const Case &c : cases) EXPECT_EQ(AvatarCropGeometry::zoomAboutCentre(c.from, c.to, 200), c.expected);
}

// At scale 1 a 400x200 layout allows horizontal offsets from -200 to 0 and no vertical movement,
// so the frame stays covered. Scale is held between 1 and 4: 2 * 0.1 would give 0.2 and stops at
// 1.
TEST(AvatarCropGeometry, GesturesStayInsideThePicture) {
    const QSizeF landscape(400, 200);
    EXPECT_EQ(AvatarCropGeometry::pan({1, 0, 0}, {30, 30}, landscape, 200), (CropTransform{1, 0, 0}));
    EXPECT_EQ(AvatarCropGeometry::pan({1, 0, 0}, {-500, -10}, landscape, 200), (CropTransform{1, -200, 0}));
    EXPECT_EQ(AvatarCropGeometry::zoomAt({1, 0, 0}, 10, {100, 100}, landscape, 200).scale, 4);
    EXPECT_EQ(AvatarCropGeometry::zoomAt({2, -100, -100}, 0.1, {100, 100}, landscape, 200), (CropTransform{1, 0, 0}));
}

// An output point is scaled by 200/512 into the frame, moved back by the offset, divided by the
// zoom, then enlarged to picture size. In the last row (256, 0) becomes (100, 0) in the frame,
// (100, 100) in the layout and, times 300/200, (150, 150) in the picture.
TEST(AvatarCropGeometry, OutputPixelsMapToTheFramedPictureExactly) {
    struct Case {
        QSize image;
        CropTransform transform;
        QPointF output;
        QPointF source;
    };
    const Case cases[] = {
        {{200, 200}, {1, 0, 0}, {0, 0}, {0, 0}},
        {{200, 200}, {1, 0, 0}, {512, 512}, {200, 200}},
        {{1000, 1000}, {1, 0, 0}, {256, 256}, {500, 500}},
        {{800, 400}, {1, 0, 0}, {512, 256}, {400, 200}},     // landscape shows its left half
        {{800, 400}, {1, -200, 0}, {0, 0}, {400, 0}},        // panned to the right edge
        {{200, 200}, {2, -100, -100}, {256, 256}, {100, 100}},  // zoomed about the centre
        {{200, 200}, {2, -100, -100}, {0, 0}, {50, 50}},
        {{300, 600}, {1, 0, -100}, {256, 0}, {150, 150}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AvatarCropGeometry::sourcePointFor(c.output, c.transform, c.image, 200, 512), c.source)
            << c.image.width() << "x" << c.image.height() << " @" << c.output.x() << "," << c.output.y();
}

TEST(AvatarCropGeometry, PngIs512SquareWithTransparentCornersAndTheFramedColours) {
    // The sizes cover an exact fit, an odd width, a very narrow picture that must be enlarged, and
    // one larger than the output.
    for (const QSize size : {QSize(200, 200), QSize(801, 400), QSize(90, 1000), QSize(2000, 1500)}) {
        for (const CropTransform t : {CropTransform{1, 0, 0}, CropTransform{3, -150, -150}}) {
            const auto bytes = AvatarCropGeometry::renderPng(quadrants(size.width(), size.height()), t, 200, 512);
            ASSERT_TRUE(bytes);
            const QImage out = QImage::fromData(*bytes);
            ASSERT_EQ(out.size(), QSize(512, 512));
            ASSERT_TRUE(out.hasAlphaChannel());
            // (40, 40) lies about 305 pixels from the centre, outside the circle's radius of 256,
            // so it shows that more than the extreme corner pixels is cut away.
            for (const QPoint corner : {QPoint(0, 0), QPoint(511, 0), QPoint(0, 511), QPoint(511, 511), QPoint(40, 40)})
                EXPECT_EQ(qAlpha(out.pixel(corner)), 0) << size.width() << "x" << size.height();
            EXPECT_EQ(qAlpha(out.pixel(256, 256)), 255);
        }
    }
    // A landscape picture at rest shows its left half: red above green across the whole circle.
    const QImage out = AvatarCropGeometry::render(quadrants(800, 400), {1, 0, 0}, 200, 512);
    EXPECT_EQ(out.pixel(256, 100), qRgb(255, 0, 0));
    EXPECT_EQ(out.pixel(256, 400), qRgb(0, 255, 0));
    // Still inside the circle, about 231 pixels from the centre. It maps to x = 375 in the source,
    // just left of the colour change at 400.
    EXPECT_EQ(out.pixel(480, 200), qRgb(255, 0, 0));
}

TEST(AvatarCropController, ConfirmDeliversOnePngAndBadPicturesCancel) {
    AvatarCropController controller;
    QSignalSpy cropped(&controller, &AvatarCropController::cropped);
    QSignalSpy cancelled(&controller, &AvatarCropController::cancelled);
    QSignalSpy messages(&controller, &AvatarCropController::message);

    controller.load("not a picture");
    EXPECT_FALSE(controller.imageReady());
    EXPECT_EQ(cancelled.size(), 1);
    EXPECT_EQ(messages.at(0).at(0).toString(), "Не удалось обработать изображение");

    // The same controller takes a new picture after a failed load, so cancelling does not finish
    // it.
    controller.load(png(quadrants(400, 200)));
    ASSERT_TRUE(controller.imageReady());
    controller.setSliderValue(2);
    EXPECT_EQ(controller.transform(), (CropTransform{2, -100, -100}));
    controller.zoomBy(1.5, 100, 100);
    EXPECT_DOUBLE_EQ(controller.scale(), 3);  // the slider follows gestures
    controller.confirm();
    // A repeated confirm, such as a double click, must not deliver a second picture.
    controller.confirm();
    ASSERT_EQ(cropped.size(), 1);
    EXPECT_EQ(QImage::fromData(cropped.at(0).at(0).toByteArray()).size(), QSize(512, 512));
}
