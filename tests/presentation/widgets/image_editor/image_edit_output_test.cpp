/*
 * Tests how an edited picture becomes a file: whether PNG must be kept, how the result is scaled
 * and encoded, and what it is called. The inputs are built in memory, from plain images to a
 * hand-made PNG header with no picture data, so that the decisions can be checked right at their
 * limits. Encoded results are decoded again, so the tests compare the actual bytes and not just
 * the fields that describe them.
 */
#include "presentation/widgets/image_editor/image_edit_output.h"

#include "core/utils/mime_types.h"
#include "support/image_bytes.h"

#include <QImageReader>
#include <QBuffer>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::imageeditoutput;
using vintorra::testing::encodedImage;

namespace {

// The default format has an alpha channel although the fill is fully opaque, so having the channel
// and using it can be told apart.
QImage opaque(QSize size, QImage::Format format = QImage::Format_ARGB32) {
    QImage image(size, format);
    image.fill(QColor(30, 120, 200));
    return image;
}

QImage withOnePixelOfAlpha(QSize size, int alpha) {
    QImage image = opaque(size);
    // The last pixel of the last row, which a check that stopped early or sampled the picture
    // would miss.
    image.setPixel(size.width() - 1, size.height() - 1, qRgba(30, 120, 200, alpha));
    return image;
}

// A PNG that is only its signature and header: `size` pixels of `colourType` (2 RGB, 6 RGBA), with
// no picture data at all, so nothing of it can be decoded.
QByteArray pngHeaderOnly(QSize size, char colourType) {
    // The CRC-32 that PNG puts after each chunk, computed bit by bit: it starts from all ones,
    // works from the lowest bit up and ends with a complement.
    const auto crc32 = [](const QByteArray &data) {
        quint32 crc = 0xFFFFFFFFu;
        for (const char byte : data) {
            crc ^= quint8(byte);
            // Subtracting the low bit from 0 gives all ones when the bit is set and 0 when it is
            // not, so the polynomial is mixed in without a branch.
            for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        return ~crc;
    };
    // PNG stores its numbers with the highest byte first: 13 becomes 00 00 00 0D.
    const auto bigEndian = [](quint32 v) {
        QByteArray bytes(4, '\0');
        for (int i = 0; i < 4; ++i) bytes[i] = char(v >> (24 - 8 * i));
        return bytes;
    };
    // The chunk type sits in the same array as the data because the checksum covers both, but not
    // the length. The data is 4 + 4 + 1 + 1 + 3 = 13 bytes, the length written in front of it.
    QByteArray ihdr = "IHDR" + bigEndian(quint32(size.width())) + bigEndian(quint32(size.height()));
    ihdr.append(char(8));  // bits per sample
    ihdr.append(colourType);
    ihdr.append(3, '\0');  // compression, filter, no interlacing
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + bigEndian(13) + ihdr + bigEndian(crc32(ihdr));
}

QByteArray paletteWithATransparentEntry() {
    QImage image(8, 8, QImage::Format_Indexed8);
    // The image stores indices, and the alpha exists in the colour table alone. One pixel is set
    // to entry 1, so the transparent entry is really in use.
    image.setColorTable({qRgba(30, 120, 200, 255), qRgba(0, 0, 0, 0)});
    image.fill(0);
    image.setPixel(3, 3, 1);
    return encodedImage(image);
}

// Reads the format from the bytes themselves, with no hint from the caller. Bytes that cannot be
// decoded give a null image, whose size matches none of the expected ones.
QImage decoded(const QByteArray &bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader(&buffer).read();
}

} // namespace

TEST(ImageEditOutput, OnlyAPngWithATransparentPixelStaysPng) {
    struct Case {
        const char *what;
        QByteArray bytes;
        QString mimeType;
        bool preserve;
        qint64 maxPixels = kMaxCheckedPixels;
    };
    // Both the declared type and the bytes have to be PNG, and an alpha of 254 already counts as
    // transparency. An 8 × 8 picture has 64 pixels, so a bound of 64 lets it be examined and 63
    // does not. The two header-only files would fail to decode, so their answer has to come
    // without picture data.
    const Case cases[] = {
        {"every pixel opaque", encodedImage(opaque({8, 8})), "image/png", false},
        {"one pixel of alpha 254", encodedImage(withOnePixelOfAlpha({8, 8}, 254)), "image/png", true},
        {"one fully transparent pixel", encodedImage(withOnePixelOfAlpha({8, 8}, 0)), "image/png", true},
        {"RGB without an alpha channel", encodedImage(opaque({8, 8}, QImage::Format_RGB32)), "image/png", false},
        {"the type in capitals with a parameter", encodedImage(withOnePixelOfAlpha({8, 8}, 10)), " IMAGE/PNG; q=1", true},
        {"a JPEG source", encodedImage(opaque({8, 8}), "JPEG"), "image/jpeg", false},
        {"PNG bytes declared as WebP", encodedImage(withOnePixelOfAlpha({8, 8}, 10)), "image/webp", false},
        {"bytes that are no PNG", QByteArray("not a picture"), "image/png", false},
        {"a palette with a transparent entry in use", paletteWithATransparentEntry(), "image/png", true},
        // Decoding stays within the bound: a larger picture is not looked at.
        {"a transparent pixel at the bound", encodedImage(withOnePixelOfAlpha({8, 8}, 0)), "image/png", true, 64},
        {"a transparent pixel just over the bound", encodedImage(withOnePixelOfAlpha({8, 8}, 0)), "image/png", false, 63},
        {"20,000 × 20,000 with alpha, never decoded", pngHeaderOnly({20000, 20000}, 6), "image/png", false},
        {"7,000 × 7,000 without alpha: the header says enough", pngHeaderOnly({7000, 7000}, 2), "image/png", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(shouldPreservePng(c.bytes, c.mimeType, c.maxPixels), c.preserve) << c.what;
}

TEST(ImageEditOutput, TheResultIsPngOnlyWhenNeededAndAtMost2000PixelsLong) {
    struct Case {
        const char *what;
        QImage image;
        bool preservePng;
        QString mimeType;
        QSize size;
    };
    // The longer side is brought down to 2000 and the other follows: 2001 × 3 gives 3 × 2000 /
    // 2001 = 2.998, rounded to 3. For 5000 × 1 the short side would be 0.4 and round to nothing,
    // so it is held at 1. The tall picture becomes PNG although that was not asked for, because
    // its transparency would be lost in a JPEG.
    const Case cases[] = {
        {"small and opaque", opaque({300, 200}), false, "image/jpeg", {300, 200}},
        {"exactly the limit", opaque({2000, 1500}), false, "image/jpeg", {2000, 1500}},
        {"wide, halved", opaque({4000, 1000}), false, "image/jpeg", {2000, 500}},
        {"tall, transparent", withOnePixelOfAlpha({1000, 4000}, 0), false, "image/png", {500, 2000}},
        {"one pixel over, ratio rounded", opaque({2001, 3}), false, "image/jpeg", {2000, 3}},
        {"a thin strip keeps a row", opaque({5000, 1}), false, "image/jpeg", {2000, 1}},
        {"opaque, kept as PNG on request", opaque({300, 200}), true, "image/png", {300, 200}},
        {"a source without alpha", opaque({50, 40}, QImage::Format_RGB32), false, "image/jpeg", {50, 40}},
    };
    for (const Case &c : cases) {
        const EncodedImage out = encode(c.image, c.preservePng);
        EXPECT_EQ(out.mimeType, c.mimeType) << c.what;
        EXPECT_EQ(out.extension, c.mimeType == "image/png" ? "png" : "jpg") << c.what;
        EXPECT_EQ(out.size, c.size) << c.what;
        // The bytes are what they claim to be.
        EXPECT_EQ(mimeTypeFromSignature(out.bytes.left(kMimeSignatureBytes)), c.mimeType) << c.what;
        EXPECT_EQ(decoded(out.bytes).size(), c.size) << c.what;
    }
    // A null picture gives empty bytes, which is how a caller can tell that there is no result.
    EXPECT_TRUE(encode(QImage(), false).bytes.isEmpty());
}

TEST(ImageEditOutput, ATransparentResultKeepsItsTransparency) {
    const EncodedImage out = encode(withOnePixelOfAlpha({10, 10}, 0), false);
    EXPECT_EQ(qAlpha(decoded(out.bytes).pixel(9, 9)), 0);
    EXPECT_EQ(qAlpha(decoded(out.bytes).pixel(0, 0)), 255);
}

TEST(ImageEditOutput, TheEditedFileName) {
    struct Case {
        QString name;
        QString extension;
        QString expected;
    };
    // The last extension alone is replaced, so archive.tar stays whole. Folders are dropped for
    // both kinds of slash, and characters that Windows forbids in names are removed. In .hidden
    // the part before the dot is empty, so nothing follows the time stamp but the new extension.
    // CON is a device name on Windows and gets an underscore in front.
    const Case cases[] = {
        {"photo.png", "jpg", "edited_1700000000123_photo.jpg"},
        {"archive.tar.png", "png", "edited_1700000000123_archive.tar.png"},
        {"noextension", "jpg", "edited_1700000000123_noextension.jpg"},
        {".hidden", "jpg", "edited_1700000000123_.jpg"},
        {"holiday photo.webp", "jpg", "edited_1700000000123_holiday photo.jpg"},
        {"../../etc/passwd.png", "png", "edited_1700000000123_passwd.png"},
        {"C:\\Users\\me\\secret.jpg", "jpg", "edited_1700000000123_secret.jpg"},
        {"a<b>:c|d?.png", "png", "edited_1700000000123_abcd.png"},
        {"CON.png", "jpg", "edited_1700000000123__CON.jpg"},
    };
    for (const Case &c : cases) EXPECT_EQ(editedFileName(c.name, c.extension, 1700000000123), c.expected) << c.name.toStdString();
    // A name of 500 letters has to be shortened in its middle part: the prefix with the time stamp
    // and the extension both survive.
    const QString longName = editedFileName(QString(500, QLatin1Char('x')) + ".png", "jpg", 1);
    EXPECT_LE(longName.size(), 200);
    EXPECT_TRUE(longName.startsWith("edited_1_xxx"));
    EXPECT_TRUE(longName.endsWith(".jpg"));
}
