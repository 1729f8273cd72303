/*
 * Reads a picture, shrinks it to the size limit and encodes it as PNG in memory; a failed step
 * returns its reason instead of bytes.
 */
#include "platform/image_picker.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

namespace vintorra {

ImagePicker::Picked ImagePicker::read(const QUrl &fileUrl) {
    const QString path = fileUrl.isLocalFile() ? fileUrl.toLocalFile() : fileUrl.toString();
    QImageReader reader(path);
    // Applies the orientation stored in the file, so the size check sees the picture upright.
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull()) return {std::nullopt, reader.errorString()};
    if (image.width() > kMaxDimension || image.height() > kMaxDimension)
        image = image.scaled(kMaxDimension, kMaxDimension, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) return {std::nullopt, QStringLiteral("cannot encode the picture")};
    return {bytes, {}};
}

} // namespace vintorra
