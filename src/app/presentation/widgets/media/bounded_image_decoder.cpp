#include "presentation/widgets/media/bounded_image_decoder.h"

#include <QImageIOHandler>
#include <QImageReader>

#include <algorithm>
#include <cmath>

namespace vintorra::imageviewer {

QSize boundedSize(QSize source, QSize requested, int maxLength) {
    if (source.width() <= 0 || source.height() <= 0) return {};
    double scale = 1.0;
    if (requested.width() > 0) scale = std::min(scale, double(requested.width()) / source.width());
    if (requested.height() > 0) scale = std::min(scale, double(requested.height()) / source.height());
    if (maxLength > 0) scale = std::min(scale, double(maxLength) / std::max(source.width(), source.height()));
    return {std::max(1, int(std::lround(source.width() * scale))), std::max(1, int(std::lround(source.height() * scale)))};
}

namespace {

DecodedImage decodeWith(QImageReader &reader, QSize requested, const DecodeLimits &limits) {
    DecodedImage out;
    reader.setAutoTransform(true);
    QSize source = reader.size();
    if (!source.isValid()) {
        out.error = reader.errorString();
        if (out.error.isEmpty()) out.error = QStringLiteral("Not a picture");
        return out;
    }
    // A picture turned by its EXIF orientation is laid out the other way round.
    if (reader.transformation() & QImageIOHandler::TransformationRotate90) source.transpose();
    out.sourceSize = source;
    QSize target = boundedSize(source, requested, limits.maxLength);
    // Only JPEG really decodes at a reduced size; other readers that take a scaled size (PNG) still
    // decode the whole picture first and reduce it afterwards.
    const QByteArray format = reader.format();
    const bool scalesWhileReading = format == "jpeg" || format == "jpg";
    const qint64 pixels = qint64(source.width()) * source.height();
    if (!scalesWhileReading && pixels > limits.maxWholePixels) {
        out.error = QStringLiteral("Picture too large: %1 × %2").arg(source.width()).arg(source.height());
        return out;
    }
    if (scalesWhileReading && target != source) {
        // The reader is told the size before the orientation is applied.
        QSize stored = target;
        if (reader.transformation() & QImageIOHandler::TransformationRotate90) stored.transpose();
        reader.setScaledSize(stored);
    }
    QImage image = reader.read();
    if (image.isNull()) {
        out.error = reader.errorString();
        return out;
    }
    if (image.size() != target) image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    out.image = std::move(image);
    return out;
}

} // namespace

DecodedImage decodeBounded(const QString &path, QSize requested, const DecodeLimits &limits) {
    QImageReader reader(path);
    return decodeWith(reader, requested, limits);
}

DecodedImage decodeBounded(QIODevice *device, QSize requested, const DecodeLimits &limits) {
    QImageReader reader(device);
    return decodeWith(reader, requested, limits);
}

} // namespace vintorra::imageviewer
