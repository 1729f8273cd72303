/*
 * Pins down the calculations behind the image viewer as plain functions, mostly through tables of
 * inputs and expected results. The zoom tests cover the target scale and then the transform that
 * reaches it without uncovering the backdrop; others decide when a drag closes, which page opens
 * and which are loaded ahead, and how large a picture is decoded. The last two tests cover what a
 * page is made from: a file or an address with its names, and the gallery collected from a
 * conversation's messages. Apart from the decoding test, which writes pictures to a temporary
 * folder, no state is shared or stored.
 */
#include "presentation/widgets/media/bounded_image_decoder.h"
#include "presentation/widgets/media/image_viewer_rules.h"
#include "presentation/widgets/media/viewable_image.h"

#include "support/image_bytes.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

using namespace vintorra;
using namespace vintorra::imageviewer;
using namespace vintorra::testing;

TEST(ImageViewerZoom, StepsAndDoubleTapStayWithinOneToFive) {
    struct Case {
        double scale, in, out, doubleTap;
    } const cases[] = {
        {1.0, 1.5, 1.0, 2.0},
        {1.5, 2.0, 1.0, 1.0},
        {2.0, 2.5, 1.5, 1.0},
        {4.8, 5.0, 4.3, 1.0},
        {5.0, 5.0, 4.5, 1.0},
        {1.0005, 1.5005, 1.0, 1.0},  // a hair above 1 still counts as zoomed for the double tap
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.scale);
        EXPECT_DOUBLE_EQ(zoomInTarget(c.scale), c.in);
        EXPECT_DOUBLE_EQ(zoomOutTarget(c.scale), c.out);
        EXPECT_DOUBLE_EQ(doubleTapTarget(c.scale), c.doubleTap);
    }
    // Three steps in from 1 read 250 %; the buttons stop at the ends.
    double scale = 1;
    for (int i = 0; i < 3; ++i) scale = zoomInTarget(scale);
    EXPECT_EQ(zoomText(scale), "250%");
    EXPECT_EQ(zoomText(1.0), "100%");
    // A scale between two steps, as a wheel or pinch leaves it, is shown in whole percent.
    EXPECT_EQ(zoomText(1.2345), "123%");
    EXPECT_FALSE(canZoomOut(1.0));
    EXPECT_TRUE(canZoomIn(1.0));
    EXPECT_FALSE(canZoomIn(5.0));
    EXPECT_TRUE(canZoomOut(5.0));
    // The tolerance for "zoomed" is 0.001 and the limit itself is still inside it. The double tap
    // has no such tolerance, as the 1.0005 row of the table shows.
    EXPECT_FALSE(isZoomed(1.001));
    EXPECT_TRUE(isZoomed(1.0011));
    // A wheel notch is a quarter more or less, within the bounds; nonsense changes nothing.
    EXPECT_DOUBLE_EQ(wheelTarget(2.0, 120), 2.5);
    EXPECT_DOUBLE_EQ(wheelTarget(2.0, -120), 1.6);
    EXPECT_DOUBLE_EQ(wheelTarget(1.0, -240), 1.0);
    EXPECT_DOUBLE_EQ(wheelTarget(4.5, 480), 5.0);
    EXPECT_DOUBLE_EQ(wheelTarget(2.0, std::numeric_limits<double>::quiet_NaN()), 2.0);
    // A pinch step multiplies by the spread, within the bounds; nonsense changes nothing.
    struct Pinch {
        double scale, factor, expected;
    } const pinches[] = {
        {1.0, 1.5, 1.5}, {2.0, 0.5, 1.0}, {1.2, 0.5, 1.0}, {4.0, 1.5, 5.0}, {5.0, 2.0, 5.0},
        {3.0, 0.0, 3.0}, {3.0, -2.0, 3.0}, {3.0, std::numeric_limits<double>::infinity(), 3.0},
    };
    for (const Pinch &p : pinches)
        EXPECT_DOUBLE_EQ(pinchTarget(p.scale, p.factor), p.expected) << p.scale << " × " << p.factor;
}

// A content point p appears at p · scale + pan. A zoom solves this for the pan that leaves the
// anchor in place, then limits the pan to the range from viewport · (1 − scale) to 0, so that the
// content keeps covering the viewport. Where the two conflict the limit wins and the anchor moves.
TEST(ImageViewerZoom, TheAnchorStaysPutAndTheContentNeverShowsPastItsEdges) {
    const QSizeF viewport(1000, 800);
    // Maps a point of the unscaled content to the viewport, the same reading of scale and pan that
    // the expected values rest on.
    const auto at = [](const Transform &t, QPointF contentPoint) {
        return QPointF(contentPoint.x() * t.scale + t.x, contentPoint.y() * t.scale + t.y);
    };
    struct Case {
        const char *name;
        Transform from;
        double target;
        Transform expected;
    } const cases[] = {
        {"1 to 2 about the centre", {}, 2.0, {2.0, -500, -400}},
        {"2 to 2.5 keeps the centre", {2.0, -500, -400}, 2.5, {2.5, -750, -600}},
        {"panned 2 to 3 keeps what is at the centre", {2.0, -200, -100}, 3.0, {3.0, -550, -350}},
        {"back to 1 is the identity", {3.0, -1200, -900}, 1.0, {}},
        {"below 1 is the identity", {2.0, -500, -400}, 0.5, {}},
        {"never past 5", {}, 9.0, {5.0, -2000, -1600}},
        // Zooming out of a corner would uncover the backdrop: pulled back to the edge.
        {"out of a corner stays covering", {4.0, -3000, -2400}, 2.0, {2.0, -1000, -800}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Transform t = zoomTo(c.from, c.target, viewport);
        EXPECT_DOUBLE_EQ(t.scale, c.expected.scale);
        EXPECT_DOUBLE_EQ(t.x, c.expected.x);
        EXPECT_DOUBLE_EQ(t.y, c.expected.y);
    }
    // Whatever is under the centre before a zoom in is under it after (no edge in the way).
    const Transform panned{2.0, -300, -250};
    const QPointF centre(500, 400);
    const QPointF underCentre((centre.x() - panned.x) / panned.scale, (centre.y() - panned.y) / panned.scale);
    const Transform zoomed = zoomTo(panned, 2.5, viewport);
    EXPECT_DOUBLE_EQ(at(zoomed, underCentre).x(), centre.x());
    EXPECT_DOUBLE_EQ(at(zoomed, underCentre).y(), centre.y());
    // The wheel zooms about the pointer.
    const Transform wheel = zoomAbout({}, 2.0, QPointF(100, 100), viewport);
    EXPECT_DOUBLE_EQ(at(wheel, QPointF(100, 100)).x(), 100);
    EXPECT_DOUBLE_EQ(at(wheel, QPointF(100, 100)).y(), 100);

    // Panning: at 1 nothing moves; zoomed, the content moves until its edge meets the viewport's.
    EXPECT_EQ(panBy({}, QPointF(40, -30), viewport), Transform{});
    EXPECT_EQ(panBy({2.0, -500, -400}, QPointF(40, -30), viewport), (Transform{2.0, -460, -430}));
    // Unlimited, the move would lead to 400 and −1300. Each axis is held on its own, x at 0 and y
    // at 800 − 1600 = −800.
    EXPECT_EQ(panBy({2.0, -500, -400}, QPointF(900, -900), viewport), (Transform{2.0, 0, -800}));
}

// Distance and speed each suffice alone, both by absolute value and both strictly: 120 px and 700
// px/s do not close yet, 121 and 701 do.
TEST(ImageViewerClose, DragDistanceAndFlingSpeedDecide) {
    struct Case {
        double offset, velocity;
        bool closes;
    } const cases[] = {
        {119, 0, false}, {121, 0, true},   {-119, 0, false}, {-121, 0, true}, {120, 0, false},
        {10, 699, false}, {10, 701, true}, {10, -701, true}, {0, 700, false},  {-30, -650, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.offset << " px at " << c.velocity << " px/s");
        EXPECT_EQ(shouldClose(c.offset, c.velocity), c.closes);
    }
    EXPECT_DOUBLE_EQ(backdropOpacity(0), 1.0);
    // The opacity falls in a straight line from 1 to 0.45 over 220 px and stays there: 110 px is
    // half the way, 1 − 0.55 / 2 = 0.725. The direction of the drag makes no difference.
    EXPECT_DOUBLE_EQ(backdropOpacity(110), 0.725);
    EXPECT_DOUBLE_EQ(backdropOpacity(-110), 0.725);
    EXPECT_DOUBLE_EQ(backdropOpacity(220), 0.45);
    EXPECT_DOUBLE_EQ(backdropOpacity(5000), 0.45);
}

// The three functions are chained as the viewer needs them: the clamped page feeds the neighbours
// and the counter. Neighbours come next page first, then the previous one, and a side without a
// page is left out. The counter starts at 1 and is empty for a single picture.
TEST(ImageViewerPaging, StartPageNeighboursAndCounter) {
    struct Case {
        int start, count, page;
        QList<int> ahead;
        QString counter;
    } const cases[] = {
        {0, 1, 0, {}, ""},
        {0, 2, 0, {1}, "1 / 2"},
        {7, 3, 2, {1}, "3 / 3"},       // beyond the list: the last
        {-4, 3, 0, {1}, "1 / 3"},      // negative: the first
        {2, 5, 2, {3, 1}, "3 / 5"},
        {4, 5, 4, {3}, "5 / 5"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.start << " of " << c.count);
        const int page = clampIndex(c.start, c.count);
        EXPECT_EQ(page, c.page);
        EXPECT_EQ(neighbours(page, c.count), c.ahead);
        EXPECT_EQ(counterText(page, c.count), c.counter);
    }
}

// The picture's box is 85 % of the viewport's width and 75 % of its height, times the device pixel
// ratio and capped at 2560. Only the larger side of the result is given; 0 leaves the other to the
// picture's proportions. For 600 × 1000 the box is 510 × 750, so the height is the one set.
TEST(ImageViewerDecoding, TheDecodeSizeFollowsTheBoxAndTheCap) {
    struct Case {
        QSizeF viewport;
        double dpr;
        QSize expected;
    } const cases[] = {
        {{1000, 800}, 2, {1700, 0}},      // box 850 × 600, decoded 1700 wide
        {{1000, 800}, 4, {2560, 0}},      // 3400 capped
        {{1000, 800}, 1, {850, 0}},
        {{600, 1000}, 1, {0, 750}},       // a tall window: by height (510 < 750)
        {{1000, 800}, 1.5, {1275, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.viewport.width() << "×" << c.viewport.height() << " @" << c.dpr);
        EXPECT_EQ(decodeSize(c.viewport, c.dpr), c.expected);
    }
    // An infinite or empty viewport gives an invalid size, not a huge or a zero one.
    EXPECT_FALSE(decodeSize({std::numeric_limits<double>::infinity(), 800}, 1).isValid());
    EXPECT_FALSE(decodeSize({0, 0}, 1).isValid());

    // The set side fixes the scale and the other follows, rounded: 8000 · 1700 / 12000 = 1133.
    // Without a request the cap bounds the longer side. A request above the cap gives way to it,
    // so a height of 5000 becomes 2560 and the width 1707.
    EXPECT_EQ(boundedSize({12000, 8000}, {1700, 0}, 2560), QSize(1700, 1133));
    EXPECT_EQ(boundedSize({12000, 8000}, {}, 2560), QSize(2560, 1707));
    EXPECT_EQ(boundedSize({8000, 12000}, {0, 5000}, 2560), QSize(1707, 2560));
    EXPECT_EQ(boundedSize({400, 300}, {1700, 0}, 2560), QSize(400, 300));  // never enlarged
    // The height would come to 0.17 px; a side never drops below 1, as a picture with an empty
    // side could not be shown.
    EXPECT_EQ(boundedSize({30000, 2}, {}, 2560), QSize(2560, 1));
    EXPECT_FALSE(boundedSize({0, 10}, {}, 2560).isValid());
}

// Decoding reports failure in its result: the image is null and the error is filled. The budget of
// whole pixels applies to formats that must be unpacked in full before they can be reduced, so the
// format, and not just the dimensions, decides whether a picture is accepted.
TEST(ImageViewerDecoding, LargePicturesAreReadSmallAndTooLargeWholeOnesAreRefused) {
    QTemporaryDir dir;
    // Returns the full path, since the decoder opens the file by name. The file is closed, and
    // with that flushed, when the local QFile goes out of scope.
    const auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    const QString jpeg = write("photo.jpg", filledImage({4000, 3000}, Qt::darkGreen, "JPG", QImage::Format_RGB32));
    const QString png = write("shot.png", filledImage({3000, 2000}, Qt::darkBlue));
    const QString junk = write("junk.png", "not a picture at all");

    // A JPEG is read straight at the bounded size.
    DecodedImage photo = decodeBounded(jpeg, {});
    EXPECT_TRUE(photo.error.isEmpty()) << photo.error.toStdString();
    EXPECT_EQ(photo.sourceSize, QSize(4000, 3000));
    EXPECT_EQ(photo.image.size(), QSize(2560, 1920));
    EXPECT_EQ(decodeBounded(jpeg, {1000, 0}).image.size(), QSize(1000, 750));

    // A PNG is decoded whole and reduced while that stays under the budget, else refused.
    EXPECT_EQ(decodeBounded(png, {}).image.size(), QSize(2560, 1707));
    DecodeLimits tight;
    // The PNG has 3000 · 2000 = 6 million pixels and goes over this limit. The JPEG has 12 million
    // and still passes below.
    tight.maxWholePixels = 5'000'000;
    const DecodedImage refused = decodeBounded(png, {}, tight);
    EXPECT_TRUE(refused.image.isNull());
    EXPECT_FALSE(refused.error.isEmpty());
    // The JPEG does not need the whole picture, so the same budget lets it through.
    EXPECT_EQ(decodeBounded(jpeg, {}, tight).image.size(), QSize(2560, 1920));

    for (const QString &bad : {junk, dir.filePath("missing.png")}) {
        const DecodedImage broken = decodeBounded(bad, {});
        EXPECT_TRUE(broken.image.isNull());
        EXPECT_FALSE(broken.error.isEmpty());
    }
}

TEST(ViewableImages, NamesTypesAndSaveNames) {
    FileAttachment file;
    file.fileId = "f1";
    file.fileName = "Отпуск.JPG";
    file.mimeType = "image/jpeg";
    file.fileSize = 2048;
    const ViewableImage photo = ViewableImage::ofFile(file);
    EXPECT_EQ(photo.displayName(), "Отпуск.JPG");
    EXPECT_EQ(photo.fileId(), std::optional<QString>("f1"));
    EXPECT_FALSE(photo.sizeText().isEmpty());
    EXPECT_EQ(photo.saveName(), "Отпуск.JPG");
    EXPECT_FALSE(photo.isGif());

    const ViewableImage meme = ViewableImage::ofUrl("https://cdn.example/m.gif", "", "image/gif");
    EXPECT_EQ(meme.displayName(), "Мем");
    EXPECT_EQ(meme.fileId(), std::nullopt);
    EXPECT_EQ(meme.sizeText(), "");
    EXPECT_EQ(meme.saveName(), "meme.gif");
    // Neither the title nor the address has an extension here, so ".png" can only come from the
    // media type.
    EXPECT_EQ(ViewableImage::ofUrl("https://x/y", "Кот", "image/png").saveName(), "Кот.png");

    struct GifCase {
        QString mime, name;
        bool gif;
    } const gifs[] = {
        {"IMAGE/GIF; charset=binary", "a.png", true},
        {"image/png", "DANCE.GIF", true},
        {"image/png", "a.png", false},
        {"image/gifx", "a.png", false},
    };
    for (const GifCase &c : gifs) {
        FileAttachment a = file;
        a.mimeType = c.mime;
        a.fileName = c.name;
        EXPECT_EQ(ViewableImage::ofFile(a).isGif(), c.gif) << c.mime.toStdString() << " " << c.name.toStdString();
    }

    // The views' map form reads back; a map of neither kind does not.
    const auto back = ViewableImage::fromMap(photo.toMap());
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->attachment.sameAs(file));
    const auto memeBack = ViewableImage::fromMap(meme.toMap());
    ASSERT_TRUE(memeBack);
    EXPECT_EQ(memeBack->url, meme.url);
    // An unknown kind is refused even with an address beside it, and the kind "url" is refused
    // when the address is absent.
    EXPECT_FALSE(ViewableImage::fromMap({{"kind", "video"}, {"url", "https://x"}}));
    EXPECT_FALSE(ViewableImage::fromMap({{"kind", "url"}}));
}

// Messages come in newest first and the pages go out oldest first, while the pictures of one
// message keep their order. The index passed in counts the pictures of its message, including
// those that are still uploading or failed, but not other files. The start returned counts pages,
// so the two numbers differ: c is index 1 in m2 and page 2 in the gallery.
TEST(ImageViewerGallery, TheConversationsPicturesOldestFirstStartingAtTheOneOpened) {
    const auto image = [](const QString &id, FileAttachmentStatus status = FileAttachmentStatus::ready) {
        FileAttachment a;
        a.fileId = id;
        a.fileName = id + ".png";
        a.mimeType = "image/png";
        a.status = status;
        return a;
    };
    FileAttachment pdf = image("doc");
    pdf.mimeType = "application/pdf";
    FileAttachment meme = image("meme1");
    meme.fileType = "meme";
    meme.url = "https://cdn.example/meme1.gif";
    meme.mimeType = "image/gif";

    Message oldest, middle, deleted, newest;
    oldest.id = "m1";
    oldest.attachments = {image("a"), pdf, image("b")};
    middle.id = "m2";
    middle.attachments = {image("up", FileAttachmentStatus::uploading), image("c"), meme};
    deleted.id = "m3";
    deleted.isDeleted = true;
    deleted.attachments = {image("gone")};
    newest.id = "m4";
    newest.attachments = {image("d"), image("bad", FileAttachmentStatus::failed)};
    const QList<const Message *> newestFirst{&newest, &deleted, &middle, &oldest};

    const auto ids = [](const Gallery &g) {
        QStringList out;
        // The prefix shows which pages are read from an address. The kind is tested first because
        // such a page has no file id to dereference.
        for (const ViewableImage &i : g.images) out << (i.kind == ViewableImage::Kind::url ? "url:" + i.url : *i.fileId());
        return out;
    };
    const QStringList all{"a", "b", "c", "url:https://cdn.example/meme1.gif", "d"};
    struct Case {
        QString message;
        int index;
        QStringList pages;
        int start;
    } const cases[] = {
        {"m1", 0, all, 0},
        {"m1", 1, all, 1},   // the second picture of the message (the PDF is not one)
        {"m2", 1, all, 2},   // after the upload, which is no page
        {"m2", 2, all, 3},   // the meme is shown from its address
        {"m4", 0, all, 4},
        {"m2", 0, {}, 0},    // still uploading: nothing opens
        {"m4", 1, {}, 0},    // failed
        {"m3", 0, {}, 0},    // deleted
        {"m9", 0, {}, 0},    // unknown
        {"m1", 5, {}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.message.toStdString() << "#" << c.index);
        const Gallery g = conversationGallery(newestFirst, c.message, c.index);
        EXPECT_EQ(ids(g), c.pages);
        EXPECT_EQ(g.start, c.start);
    }
}
