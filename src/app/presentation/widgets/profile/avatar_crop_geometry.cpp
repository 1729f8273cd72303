/*
 * Does the cropper's arithmetic and drawing without keeping any state. Coordinates pass from
 * source pixels to the laid-out picture, then through the transform to the frame, and finally to
 * output pixels; sourcePointFor() walks that chain backwards. pan() and zoomAt() finish in
 * clampToPicture(), and renderPng() reaches paintFramed() through render().
 */
#include "presentation/widgets/profile/avatar_crop_geometry.h"

#include <QBuffer>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace vintorra {

QSizeF AvatarCropGeometry::layoutSize(QSizeF image, double cropSize) {
    if (image.width() <= 0 || image.height() <= 0) return {cropSize, cropSize};
    const double aspect = image.width() / image.height();
    // With a crop size of 200, a 400×200 picture has aspect 2 and is laid out as 400×200; a
    // 300×600 one has aspect 0.5 and becomes 200×400.
    return aspect >= 1 ? QSizeF(cropSize * aspect, cropSize) : QSizeF(cropSize, cropSize / aspect);
}

CropTransform AvatarCropGeometry::zoomAboutCentre(CropTransform current, double newScale, double cropSize) {
    if (current.scale == 0) return current;
    const double c = cropSize / 2;
    const double ratio = newScale / current.scale;
    // With a 200 frame, going from scale 1 to 2 at tx -50 gives 100 - 150 × 2 = -200. Picture
    // point 150 was under the centre and still is: 150 × 2 - 200 = 100.
    return {newScale, c - (c - current.tx) * ratio, c - (c - current.ty) * ratio};
}

CropTransform AvatarCropGeometry::clampToPicture(CropTransform t, QSizeF layout, double cropSize) {
    t.scale = std::clamp(t.scale, kMinScale, kMaxScale);
    const double minX = cropSize - layout.width() * t.scale;
    const double minY = cropSize - layout.height() * t.scale;
    // A layout 400 wide at scale 1 in a 200 frame lets tx run from -200 to 0. The inner min keeps
    // the lower bound from exceeding 0, which std::clamp requires.
    t.tx = std::clamp(t.tx, std::min(minX, 0.0), 0.0);
    t.ty = std::clamp(t.ty, std::min(minY, 0.0), 0.0);
    return t;
}

CropTransform AvatarCropGeometry::pan(CropTransform current, QPointF delta, QSizeF layout, double cropSize) {
    current.tx += delta.x();
    current.ty += delta.y();
    return clampToPicture(current, layout, cropSize);
}

CropTransform AvatarCropGeometry::zoomAt(CropTransform current, double factor, QPointF framePoint, QSizeF layout,
                                         double cropSize) {
    // Clamped before the ratio is taken, so the offsets match the scale really applied: scale 3
    // with factor 2 stops at 4 and the ratio is 4/3, not 2.
    const double scale = std::clamp(current.scale * factor, kMinScale, kMaxScale);
    const double ratio = scale / current.scale;
    CropTransform next{scale, framePoint.x() - (framePoint.x() - current.tx) * ratio,
                       framePoint.y() - (framePoint.y() - current.ty) * ratio};
    return clampToPicture(next, layout, cropSize);
}

QPointF AvatarCropGeometry::sourcePointFor(QPointF outputPoint, CropTransform t, QSizeF image, double cropSize,
                                           int outputSize) {
    const QSizeF layout = layoutSize(image, cropSize);
    const double k = outputSize / cropSize;
    const QPointF frame = outputPoint / k;
    // Undoes the translation first, then the scale. With k = 2.56, output 256 is frame 100; at
    // scale 2 and tx -100 that is laid-out point 100.
    const QPointF laid((frame.x() - t.tx) / t.scale, (frame.y() - t.ty) / t.scale);
    return {laid.x() * image.width() / layout.width(), laid.y() * image.height() / layout.height()};
}

void AvatarCropGeometry::paintFramed(QPainter &painter, const QImage &source, CropTransform t, double cropSize) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath circle;
    circle.addEllipse(QRectF(0, 0, cropSize, cropSize));
    painter.setClipPath(circle);
    // The clip is set before these transforms, so the circle stays fixed while the picture moves.
    // Translating first leaves the offset in frame units; in the other order it would be
    // multiplied by the scale.
    painter.translate(t.tx, t.ty);
    painter.scale(t.scale, t.scale);
    const QSizeF layout = layoutSize(source.size(), cropSize);
    painter.drawImage(QRectF(QPointF(0, 0), layout), source);
    painter.restore();
}

QImage AvatarCropGeometry::render(const QImage &source, CropTransform t, double cropSize, int outputSize) {
    QImage out(outputSize, outputSize, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels, and the circle's clip leaves the corners unpainted.
    out.fill(Qt::transparent);
    QPainter painter(&out);
    const double k = outputSize / cropSize;
    painter.scale(k, k);
    paintFramed(painter, source, t, cropSize);
    painter.end();
    return out.convertToFormat(QImage::Format_ARGB32);
}

std::optional<QByteArray> AvatarCropGeometry::renderPng(const QImage &source, CropTransform transform, double cropSize,
                                                        int outputSize) {
    const QImage image = render(source, transform, cropSize, outputSize);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG") || bytes.isEmpty()) return std::nullopt;
    return bytes;
}

} // namespace vintorra
