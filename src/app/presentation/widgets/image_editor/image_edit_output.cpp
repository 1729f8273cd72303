/*
 * Turns an edited picture into bytes ready to send, with a matching type and name, using functions
 * that share no state. shouldPreservePng examines encoded input before it is edited, and encode
 * takes such a verdict as preservePng; without it, encode falls back on its own search for
 * transparent pixels. Size limiting happens inside encode through boundedSize, while
 * editedFileName works on strings alone.
 */
#include "presentation/widgets/image_editor/image_edit_output.h"

#include "core/utils/file_naming.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

#include <cmath>

namespace vintorra::imageeditoutput {

bool shouldPreservePng(const QByteArray &bytes, const QString &mimeType, qint64 maxPixels) {
    if (mimeType.section(QLatin1Char(';'), 0, 0).trimmed().toLower() != QLatin1String("image/png")) return false;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    // The header alone: the size, and the pixel format (with alpha when the picture has an alpha
    // channel or a transparent colour; a palette may hold transparent entries).
    const QSize size = reader.size();
    // Widening to qint64 comes before the multiplication: 50000 × 50000 is 2.5 billion, which
    // would overflow a 32-bit int.
    if (!size.isValid() || qint64(size.width()) * size.height() > maxPixels) return false;
    const QImage::Format format = reader.imageFormat();
    const bool mayBeSeeThrough = format == QImage::Format_Invalid || format == QImage::Format_Indexed8 ||
                                 format == QImage::Format_Mono || format == QImage::Format_MonoLSB ||
                                 QImage::toPixelFormat(format).alphaUsage() == QPixelFormat::UsesAlpha;
    if (!mayBeSeeThrough) return false;
    const QImage image = reader.read();
    return !image.isNull() && hasTransparentPixel(image);
}

bool hasTransparentPixel(const QImage &image) {
    if (image.isNull() || !image.hasAlphaChannel()) return false;
    // One known 32-bit layout for whatever format came in, so each row can be read as QRgb.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(line[x]) < 255) return true;
    }
    return false;
}

QSize boundedSize(QSize size, int maxSide) {
    if (size.isEmpty()) return size;
    const int longSide = std::max(size.width(), size.height());
    if (longSide <= maxSide) return size;
    const double scale = double(maxSide) / longSide;
    // With a limit of 2000, 4000 × 3000 becomes 2000 × 1500. For 8000 × 1 the short side rounds to
    // 0 and is raised to 1, since a zero side would make the picture empty.
    return QSize(std::max(1, int(std::lround(size.width() * scale))), std::max(1, int(std::lround(size.height() * scale))));
}

EncodedImage encode(const QImage &image, bool preservePng) {
    EncodedImage out;
    if (image.isNull()) return out;
    // Tested on the full-size picture, before scaling can blend a lone transparent pixel with its
    // neighbours.
    const bool png = preservePng || hasTransparentPixel(image);
    const QSize size = boundedSize(image.size());
    QImage picture = size == image.size() ? image : image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Nothing is see-through here (that would have made it PNG), so dropping the alpha loses nothing.
    if (!png) picture = picture.convertToFormat(QImage::Format_RGB32);
    QBuffer buffer(&out.bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, png ? "png" : "jpeg");
    writer.setQuality(png ? kPngQuality : kJpegQuality);
    // The buffer writes straight into out.bytes, so a fresh result is returned on failure to drop
    // partial output.
    if (!writer.write(picture)) return {};
    out.mimeType = png ? QStringLiteral("image/png") : QStringLiteral("image/jpeg");
    out.extension = png ? QStringLiteral("png") : QStringLiteral("jpg");
    out.size = picture.size();
    return out;
}

QString editedFileName(const QString &name, const QString &extension, qint64 msSinceEpoch) {
    // A missing separator gives -1, so mid(0) keeps the whole name. "a/b.tar.png" yields the base
    // "b.tar", and ".png" an empty one.
    const qsizetype cut = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    QString base = name.mid(cut + 1);
    const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0) base.truncate(dot);
    // An empty base stays empty ("edited_<ms>_.jpg"); anything else loses what a name may not hold.
    if (!base.isEmpty()) base = safeFileName(base);
    // Base and extension go in with one arg call, so a "%3" inside the base is not taken for a
    // placeholder.
    return safeFileName(QStringLiteral("edited_%1_%2.%3").arg(msSinceEpoch).arg(base, extension));
}

} // namespace vintorra::imageeditoutput
