#pragma once

#include <QByteArray>
#include <QImage>
#include <QPointF>
#include <QSizeF>

class QPainter;

#include <optional>

namespace vintorra {

// Pan and zoom of a picture under the circular avatar frame. A picture point p shows at frame
// point p × scale + translation; the picture is laid out so that its shorter side equals the frame.
struct CropTransform {
    double scale = 1.0;
    double tx = 0.0;
    double ty = 0.0;
    bool operator==(const CropTransform &) const = default;
};

class AvatarCropGeometry {
public:
    static constexpr double kMinScale = 1.0;
    static constexpr double kMaxScale = 4.0;

    // The picture's laid-out size: `cropSize` high and wider for landscape, `cropSize` wide and
    // taller for portrait.
    static QSizeF layoutSize(QSizeF image, double cropSize);

    // The slider's zoom about the frame's centre: the picture point under the centre stays there.
    // Not clamped to the picture's edges. A transform of scale 0 is returned unchanged.
    static CropTransform zoomAboutCentre(CropTransform current, double newScale, double cropSize);

    // A gesture's result kept inside the rules: scale within 1…4 and no margin beyond the picture's
    // edges (a pan stops where an edge of the picture meets an edge of the frame).
    static CropTransform clampToPicture(CropTransform transform, QSizeF layout, double cropSize);

    // Pan by a pointer move, then clamp.
    static CropTransform pan(CropTransform current, QPointF delta, QSizeF layout, double cropSize);
    // Zoom by a factor about a frame point (wheel or pinch), then clamp.
    static CropTransform zoomAt(CropTransform current, double factor, QPointF framePoint, QSizeF layout,
                                double cropSize);

    // The picture pixel (in the source image's own pixels) shown at a point of the output image.
    static QPointF sourcePointFor(QPointF outputPoint, CropTransform transform, QSizeF image, double cropSize,
                                  int outputSize);

    // Draws the framed circle of the picture into a painter whose unit is one frame pixel.
    static void paintFramed(QPainter &painter, const QImage &source, CropTransform transform, double cropSize);

    // Renders exactly the framed circle into an outputSize × outputSize image (ARGB, corners fully
    // transparent).
    static QImage render(const QImage &source, CropTransform transform, double cropSize, int outputSize);
    // The same as PNG bytes; none when encoding fails.
    static std::optional<QByteArray> renderPng(const QImage &source, CropTransform transform, double cropSize,
                                               int outputSize);
};

} // namespace vintorra
