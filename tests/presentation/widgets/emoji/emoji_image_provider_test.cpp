/*
 * Checks how an emoji becomes an image address and how that address becomes a picture. The emoji's
 * code points are written as lowercase hex joined by dashes, and the provider reads them back from
 * the id before drawing. Ids not in exactly that form give an empty emoji and a null image.
 */
#include "presentation/widgets/emoji/emoji_image_provider.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

using namespace vintorra;

namespace {

// Counts faint pixels too: any alpha above zero is enough, so smoothed edges are included.
int opaquePixels(const QImage &image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) count += qAlpha(image.pixel(x, y)) > 0;
    return count;
}

} // namespace

TEST(EmojiPictures, AnEmojiTravelsAsItsCodePointsAndComesBackWhole) {
    struct Case {
        QString emoji;
        QString source;
    };
    const Case cases[] = {
        {QStringLiteral("😀"), QStringLiteral("image://emoji/1f600")},
        {QStringLiteral("❤️"), QStringLiteral("image://emoji/2764-fe0f")},
        {QStringLiteral("❤️‍🔥"), QStringLiteral("image://emoji/2764-fe0f-200d-1f525")},
        {QStringLiteral("👍🏽"), QStringLiteral("image://emoji/1f44d-1f3fd")},
        {QStringLiteral("🇷🇺"), QStringLiteral("image://emoji/1f1f7-1f1fa")},
        {QStringLiteral("#️⃣"), QStringLiteral("image://emoji/23-fe0f-20e3")},
        // Characters that mean something in an address stay inside the code points.
        {QStringLiteral("/?#"), QStringLiteral("image://emoji/2f-3f-23")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(EmojiImageProvider::sourceFor(c.emoji), c.source) << c.emoji.toStdString();
        EXPECT_EQ(EmojiImageProvider::emojiOf(c.source.section(QLatin1Char('/'), 3)), c.emoji) << c.emoji.toStdString();
    }
    EXPECT_EQ(EmojiImageProvider::sourceFor({}), QString());
}

// The refused ids include uppercase hex, zero, a value just past the last code point 10ffff, both
// ends of the surrogate range, and a chain of 17 code points.
TEST(EmojiPictures, AnIdThatIsNotOneOfOursStandsForNothing) {
    for (const char *id : {"", "-", "1f600-", "-1f600", "1F600", "zz", "0", "110000", "d800", "dfff", "1234567",
                           "1f600 1f602", "../1f600", "1-2-3-4-5-6-7-8-9-a-b-c-d-e-f-10-11"}) {
        EXPECT_TRUE(EmojiImageProvider::emojiOf(QString::fromLatin1(id)).isEmpty()) << id;
    }
    EmojiImageProvider provider;
    QSize size(-1, -1);
    EXPECT_TRUE(provider.requestImage(QStringLiteral("zz"), &size, QSize(32, 32)).isNull());
}

TEST(EmojiPictures, TheEmojiIsDrawnCentredInASquareOfTheAskedSize) {
    EmojiImageProvider provider;
    struct Case {
        QSize asked;
        int side;
    };
    const Case cases[] = {
        {QSize(64, 64), 64},
        {QSize(64, 40), 40},      // the smaller side of a box
        {QSize(0, 50), 50},       // one side given
        {QSize(-1, -1), EmojiImageProvider::kDefaultSide},
        {QSize(5000, 5000), 512}, // never a huge picture
    };
    for (const Case &c : cases) {
        QSize size;
        const QImage image = provider.requestImage(QStringLiteral("1f600"), &size, c.asked);
        // Stops the test on a wrong size, because the pixel reads below would fall outside a
        // smaller image. At side 40, more than 1600 / 5 = 320 pixels must be drawn.
        ASSERT_EQ(image.size(), QSize(c.side, c.side)) << c.asked.width() << "x" << c.asked.height();
        EXPECT_EQ(size, image.size());
        // Something is drawn, most of it in the middle, and the corners stay clear.
        EXPECT_GT(opaquePixels(image), c.side * c.side / 5) << c.side;
        EXPECT_GT(qAlpha(image.pixel(c.side / 2, c.side / 2)), 0) << c.side;
        for (const QPoint corner : {QPoint(0, 0), QPoint(c.side - 1, 0), QPoint(0, c.side - 1), QPoint(c.side - 1, c.side - 1)})
            EXPECT_EQ(qAlpha(image.pixel(corner)), 0) << c.side;
    }
}
