#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace vintorra::imageeditoutput {

// The longest side an edited picture is sent with.
inline constexpr int kMaxSide = 2000;
inline constexpr int kJpegQuality = 85;
// Qt's PNG writer turns a quality into zlib's level as (100 - q) * 9 / 91: 35 gives level 6.
inline constexpr int kPngQuality = 35;

struct EncodedImage {
    QByteArray bytes;
    QString mimeType;   // "image/png" or "image/jpeg"
    QString extension;  // "png" or "jpg"
    QSize size;
};

// The most pixels `shouldPreservePng` decodes to look at them (as many as the viewer decodes whole).
inline constexpr qint64 kMaxCheckedPixels = 50'000'000;

// Whether a picture about to be edited should stay PNG: only a PNG (by its declared type, parameters
// and case ignored) with an alpha channel or a transparent colour and a pixel that is not fully
// opaque. The header says whether a pixel can be see-through at all, so only such a picture is
// decoded, and only up to `maxPixels`: a larger one is not looked at (false; the edited result is
// still PNG when one of its own pixels is transparent).
bool shouldPreservePng(const QByteArray &bytes, const QString &mimeType, qint64 maxPixels = kMaxCheckedPixels);
// A pixel whose alpha is below 255.
bool hasTransparentPixel(const QImage &image);
// The size within `maxSide` on the long side, the ratio kept, never enlarged, at least 1 × 1.
QSize boundedSize(QSize size, int maxSide = kMaxSide);
// The edited picture as sent: at most kMaxSide on the long side; PNG when `preservePng` or a pixel is
// transparent, else JPEG (quality 85).
EncodedImage encode(const QImage &image, bool preservePng);
// "edited_<ms>_<base>.<extension>": the base is the name's last path part up to its last "." (the
// whole part when it has none), stripped of what a file name may not hold.
QString editedFileName(const QString &name, const QString &extension, qint64 msSinceEpoch);

} // namespace vintorra::imageeditoutput
