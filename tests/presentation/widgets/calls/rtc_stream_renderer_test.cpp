// The stream view as it draws: pictures turned only by quarter turns, mirrored, cropped or fitted
// with their aspect kept, the latest picture only, the borrowed preview's wake-up kept for the view
// that took it last, and the view's own renderer made from the call's media and switched between
// streams. Pictures are checked on the window the software renderer draws.
#include "../../providers/calls/rtc_call_fixture.h"
#include "../../../support/fake_media.h"
#include "../../../support/qml_harness.h"

#include "presentation/widgets/calls/rtc_stream_renderer.h"

#include <QImage>
#include <QPainter>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// Quadrants of four colours, so every turn and mirror puts a different colour in each corner.
const QColor quadRed(0xE0, 0x20, 0x20), quadGreen(0x20, 0xC0, 0x20), quadBlue(0x20, 0x40, 0xE0), quadYellow(0xF0, 0xE0, 0x20);

// A decoder's frame made of an image's pixels, which it keeps alive.
VideoFrame frameOfImage(std::shared_ptr<QImage> image) {
    VideoFrame frame;
    frame.pixels = image->constBits();
    frame.width = image->width();
    frame.height = image->height();
    frame.bytesPerLine = int(image->bytesPerLine());
    frame.owner = std::move(image);
    return frame;
}

VideoFrame quadrantFrame(QSize size = {64, 32}) {
    auto image = std::make_shared<QImage>(size, QImage::Format_RGB32);
    QPainter painter(image.get());
    const int w = size.width() / 2, h = size.height() / 2;
    painter.fillRect(0, 0, w, h, quadRed);
    painter.fillRect(w, 0, w, h, quadGreen);
    painter.fillRect(0, h, w, h, quadBlue);
    painter.fillRect(w, h, w, h, quadYellow);
    painter.end();
    return frameOfImage(std::move(image));
}

VideoFrame solidFrame(const QColor &colour, QSize size = {32, 32}) {
    auto image = std::make_shared<QImage>(size, QImage::Format_RGB32);
    image->fill(colour);
    return frameOfImage(std::move(image));
}

bool near(const QColor &a, const QColor &b) {
    return std::abs(a.red() - b.red()) < 24 && std::abs(a.green() - b.green()) < 24 && std::abs(a.blue() - b.blue()) < 24;
}

std::string colourName(const QColor &c) { return c.name().toStdString(); }

// Views in a 200 × 200 window over a magenta backdrop, drawing pictures a test hands to a fake
// renderer they borrow.
struct StreamViewFixture : ::testing::Test {
    QmlHarness harness;
    FakeRenderer renderer;
    QQuickItem *root = nullptr;

    void SetUp() override {
        root = harness.loadInline("import QtQuick\nimport Vintorra\nRectangle { color: '#FF00FF' }\n", {200, 200});
        ASSERT_NE(root, nullptr) << harness.errors().toStdString();
    }
    RtcStreamRenderer *view(RtcStreamRenderer::ObjectFit fit = RtcStreamRenderer::Cover) {
        auto *item = new RtcStreamRenderer(root);
        item->setSize({200, 200});
        item->setObjectFit(fit);
        item->setExternalRenderer(&renderer);
        return item;
    }
    QImage shown() {
        harness.settle();
        return harness.window()->grabWindow();
    }
};

TEST(StreamRendererRotation, OnlyQuarterTurnsAreTaken) {
    const struct {
        int given, taken;
    } cases[] = {{0, 0}, {90, 90}, {180, 180}, {270, 270}, {45, 0}, {-90, 0}, {360, 0}, {450, 0}, {91, 0}};
    for (const auto &c : cases) EXPECT_EQ(streamrenderer::sanitizedRotation(c.given), c.taken) << c.given;
}

using StreamViewTest = StreamViewFixture;

TEST_F(StreamViewTest, ThePictureIsTurnedClockwiseMirroredAndCroppedToCover) {
    const struct {
        int rotation;
        bool mirror;
        QColor topLeft, topRight, bottomLeft, bottomRight;
    } cases[] = {
        {0, false, quadRed, quadGreen, quadBlue, quadYellow},
        {0, true, quadGreen, quadRed, quadYellow, quadBlue},
        {90, false, quadBlue, quadRed, quadYellow, quadGreen},
        {180, false, quadYellow, quadBlue, quadGreen, quadRed},
        {270, false, quadGreen, quadYellow, quadRed, quadBlue},
        {90, true, quadRed, quadBlue, quadGreen, quadYellow},
        {45, false, quadRed, quadGreen, quadBlue, quadYellow},  // not a quarter turn: drawn upright
    };
    RtcStreamRenderer *item = view();
    for (const auto &c : cases) {
        item->setPictureRotation(c.rotation);
        item->setMirror(c.mirror);
        renderer.frames()->publish(quadrantFrame());
        const QImage image = shown();
        const std::string what = "rotation " + std::to_string(c.rotation) + (c.mirror ? " mirrored" : "");
        EXPECT_TRUE(near(image.pixelColor(50, 50), c.topLeft)) << what << ": " << colourName(image.pixelColor(50, 50));
        EXPECT_TRUE(near(image.pixelColor(150, 50), c.topRight)) << what << ": " << colourName(image.pixelColor(150, 50));
        EXPECT_TRUE(near(image.pixelColor(50, 150), c.bottomLeft)) << what << ": " << colourName(image.pixelColor(50, 150));
        EXPECT_TRUE(near(image.pixelColor(150, 150), c.bottomRight)) << what << ": " << colourName(image.pixelColor(150, 150));
        // Covering leaves nothing of the backdrop.
        EXPECT_FALSE(near(image.pixelColor(2, 2), QColor(0xFF00FF))) << what;
    }
}

TEST_F(StreamViewTest, ContainFitsTheWholePictureWithItsAspect) {
    RtcStreamRenderer *item = view(RtcStreamRenderer::Contain);
    renderer.frames()->publish(quadrantFrame());  // 2:1, drawn 200 × 100 across the middle
    QImage image = shown();
    EXPECT_TRUE(near(image.pixelColor(100, 30), QColor(0xFF00FF))) << colourName(image.pixelColor(100, 30));
    EXPECT_TRUE(near(image.pixelColor(100, 170), QColor(0xFF00FF))) << colourName(image.pixelColor(100, 170));
    EXPECT_TRUE(near(image.pixelColor(5, 60), quadRed)) << colourName(image.pixelColor(5, 60));
    EXPECT_TRUE(near(image.pixelColor(195, 140), quadYellow)) << colourName(image.pixelColor(195, 140));

    item->setPictureRotation(90);  // turned, it stands 100 × 200 down the middle
    image = shown();
    EXPECT_TRUE(near(image.pixelColor(30, 100), QColor(0xFF00FF))) << colourName(image.pixelColor(30, 100));
    EXPECT_TRUE(near(image.pixelColor(170, 100), QColor(0xFF00FF))) << colourName(image.pixelColor(170, 100));
    EXPECT_TRUE(near(image.pixelColor(60, 5), quadBlue)) << colourName(image.pixelColor(60, 5));
}

TEST_F(StreamViewTest, OnlyTheLatestPictureIsDrawnAndTheRestAreDropped) {
    RtcStreamRenderer *item = view();
    EXPECT_FALSE(item->showsPicture());
    renderer.frames()->publish(solidFrame(quadRed));
    renderer.frames()->publish(solidFrame(quadGreen));
    renderer.frames()->publish(solidFrame(quadBlue));
    QImage image = shown();
    EXPECT_TRUE(near(image.pixelColor(100, 100), quadBlue)) << colourName(image.pixelColor(100, 100));
    EXPECT_EQ(item->framesDrawn(), 1);
    EXPECT_EQ(item->framesDropped(), 2);
    harness.settle();
    EXPECT_TRUE(item->showsPicture());

    // Nothing new: the picture stays and nothing more is counted.
    image = shown();
    EXPECT_TRUE(near(image.pixelColor(100, 100), quadBlue));
    EXPECT_EQ(item->framesDrawn(), 1);

    renderer.frames()->publish(solidFrame(quadYellow));
    image = shown();
    EXPECT_TRUE(near(image.pixelColor(100, 100), quadYellow)) << colourName(image.pixelColor(100, 100));
    EXPECT_EQ(item->framesDrawn(), 2);
    EXPECT_EQ(item->framesDropped(), 2);

    // Without a renderer the view is empty again.
    item->setExternalRenderer(nullptr);
    image = shown();
    EXPECT_TRUE(near(image.pixelColor(100, 100), QColor(0xFF00FF))) << colourName(image.pixelColor(100, 100));
    EXPECT_FALSE(item->showsPicture());
}

// The camera preview is one renderer that a view borrows: when an older view of it goes, the view
// that borrowed it last must still be woken for new pictures.
TEST_F(StreamViewTest, AnOlderViewGoingKeepsTheLaterViewOfABorrowedRenderer) {
    RtcStreamRenderer *older = view();
    RtcStreamRenderer *later = view();
    renderer.frames()->publish(solidFrame(quadRed));
    EXPECT_TRUE(near(shown().pixelColor(100, 100), quadRed));
    delete older;
    renderer.frames()->publish(solidFrame(quadGreen));
    EXPECT_TRUE(near(shown().pixelColor(100, 100), quadGreen)) << "the later view still draws";
    EXPECT_EQ(later->framesDrawn(), 2);
}

// A view without a borrowed renderer makes its own from the call's media.
struct OwnRendererTest : RtcCallFixture {
    QmlHarness harness;
    QQuickItem *root = nullptr;
    void SetUp() override {
        RtcCallFixture::SetUp();
        root = harness.loadInline("import QtQuick\nItem {}\n", {100, 100});
        ASSERT_NE(root, nullptr) << harness.errors().toStdString();
    }
    static MediaStreamPtr videoStream(const QString &id) {
        auto stream = std::make_shared<FakeStream>(id);
        stream->m_tracks.append(std::make_shared<FakeTrack>(id + "-v", QStringLiteral("video")));
        return stream;
    }
};

TEST_F(OwnRendererTest, TheViewsRendererFollowsItsStreamAndReportsTheRotationOfItsPicture) {
    auto *item = new RtcStreamRenderer(root);
    item->setSize({100, 100});
    item->setProvider(holder.get());
    EXPECT_EQ(item->renderer(), nullptr) << "no stream, no renderer";

    const MediaStreamPtr first = videoStream("stream-1");
    item->setStreamPtr(first);
    harness.settle();
    auto *own = dynamic_cast<FakeRenderer *>(item->renderer());
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->initCount, 1);
    EXPECT_EQ(own->source(), first);

    own->firstFrameRendered(640, 480, 90);
    own->resized(480, 640, 0);
    harness.settle();
    EXPECT_EQ(events.texts().filter("VideoRotationDetectedEvent").join('\n'),
              "VideoRotationDetectedEvent(rotation: 90, streamId: stream-1)\nVideoRotationDetectedEvent(rotation: 0, streamId: stream-1)");

    // Another stream only switches the same renderer's source.
    const MediaStreamPtr second = videoStream("stream-2");
    item->setStreamPtr(second);
    EXPECT_EQ(item->renderer(), own);
    EXPECT_EQ(own->source(), second);
    EXPECT_EQ(own->initCount, 1);

    // No stream: the renderer lets the old one go and reports nothing for a stream.
    item->setStreamPtr(nullptr);
    EXPECT_EQ(own->source(), nullptr);
    events.clear();
    own->firstFrameRendered(640, 480, 0);
    harness.settle();
    EXPECT_EQ(events.count("VideoRotationDetectedEvent"), 0);
}

TEST_F(OwnRendererTest, AFailedInitialisationShowsItsTextAndAttachesNothing) {
    auto *item = new RtcStreamRenderer(root);
    item->setProvider(holder.get());
    engine.failRendererInit = true;
    item->setStreamPtr(videoStream("stream-1"));
    harness.settle();
    EXPECT_EQ(item->errorText(), "renderer init failed");
    EXPECT_EQ(item->renderer()->source(), nullptr);
}

} // namespace
