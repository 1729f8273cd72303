/*
 * Turns a picked file or its bytes into a PNG of limited size, and a PNG into a data address. A
 * file that could be read goes on through fromBytes, so both entrances share the decoding, the
 * limit and the format error.
 */
#include "presentation/widgets/spaces/picked_picture.h"

#include <QBuffer>
#include <QFile>
#include <QImage>

namespace vintorra::pickedpicture {

QByteArray fromBytes(const QByteArray &bytes, QString *failure) {
    QImage image = QImage::fromData(bytes);
    if (image.isNull()) {
        // `failure` may be null, and is left as it was when decoding succeeds.
        if (failure) *failure = QStringLiteral("Не удалось выбрать изображение: неподдерживаемый формат");
        return {};
    }
    // One factor scales both sides: 4000×2000 becomes 1024×512. A smaller picture is not enlarged,
    // but is still encoded as PNG.
    if (image.width() > kMaxPixels || image.height() > kMaxPixels)
        image = image.scaled(kMaxPixels, kMaxPixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return out;
}

QByteArray fromFile(const QUrl &file, QString *failure) {
    QFile source(file.toLocalFile());
    if (!source.open(QIODevice::ReadOnly)) {
        if (failure) *failure = QStringLiteral("Не удалось выбрать изображение: ") + source.errorString();
        return {};
    }
    return fromBytes(source.readAll(), failure);
}

QString dataUrl(const QByteArray &png) {
    return png.isEmpty() ? QString() : QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

} // namespace vintorra::pickedpicture
