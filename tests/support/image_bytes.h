#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>

namespace vintorra::testing {

// The bytes a file of this format would hold for the image.
inline QByteArray encodedImage(const QImage &image, const char *format = "PNG") {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A picture of one colour, encoded.
inline QByteArray filledImage(QSize size, QColor colour, const char *format = "PNG",
                              QImage::Format pixels = QImage::Format_ARGB32) {
    QImage image(size, pixels);
    image.fill(colour);
    return encodedImage(image, format);
}

} // namespace vintorra::testing
