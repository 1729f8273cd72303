#pragma once

#include <QList>
#include <QPointF>
#include <QSize>
#include <QSizeF>
#include <QString>

namespace vintorra::imageviewer {

// Zoom of one page: 1 (fitted) … 5, in steps of a half.
inline constexpr double kMinScale = 1.0;
inline constexpr double kMaxScale = 5.0;
inline constexpr double kZoomStep = 0.5;
// Above this the page counts as zoomed: it pans instead of paging or closing.
inline constexpr double kZoomedAbove = 1.001;
// A vertical drag closes the viewer past this distance or when let go faster than this.
inline constexpr double kCloseDistance = 120.0;
inline constexpr double kCloseVelocity = 700.0;
// The backdrop lightens over this much drag, down to 45 % black.
inline constexpr double kBackdropFadeDistance = 220.0;
// The longer side a still picture is decoded at, however large the screen or the file.
inline constexpr int kMaxDecodeLength = 2560;

// The transform of a page's content (laid out to fill the viewport): a point p of the content is
// drawn at p × scale + (x, y).
struct Transform {
    double scale = 1.0;
    double x = 0.0;
    double y = 0.0;
    bool isIdentity() const { return scale == 1.0 && x == 0.0 && y == 0.0; }
    bool operator==(const Transform &) const = default;
};

bool isZoomed(double scale);
double zoomInTarget(double scale);   // + 0.5, at most 5
double zoomOutTarget(double scale);  // − 0.5, at least 1
double doubleTapTarget(double scale);  // back to 1 when zoomed, else 2
// A wheel turn (eighths of a degree, 120 a notch): each notch multiplies the scale by 1.25, kept in 1 … 5.
double wheelTarget(double scale, double angleDelta);
// A pinch that spread the fingers by `factor` since its last step: the scale times that, kept in 1 … 5;
// a factor that is not a positive number changes nothing.
double pinchTarget(double scale, double factor);

// `current` zoomed to `target` about `anchor` (a viewport point that stays where it is); a target of
// 1 or less gives the identity, and the result never shows past the content's edges.
Transform zoomAbout(const Transform &current, double target, QPointF anchor, QSizeF viewport);
// The same about the viewport's centre: the zoom buttons and the double tap.
Transform zoomTo(const Transform &current, double target, QSizeF viewport);
// Moved by `delta`, kept so the zoomed content still covers the viewport.
Transform panBy(const Transform &current, QPointF delta, QSizeF viewport);
Transform clampPan(const Transform &current, QSizeF viewport);

// "100%", "250%": the scale × 100 to the nearest whole number.
QString zoomText(double scale);
bool canZoomIn(double scale);
bool canZoomOut(double scale);

// Whether a vertical drag let go at `offset` (positive downwards) and `velocity` (px/s) closes.
bool shouldClose(double offset, double velocity);
// The backdrop's opacity during a drag of `offset`: 1 at rest, 0.45 from 220 px on.
double backdropOpacity(double offset);

// The page a viewer of `count` images opens on for a requested start.
int clampIndex(int start, int count);
// The pages fetched ahead when `index` is shown: the next, then the previous, those that exist.
QList<int> neighbours(int index, int count);
// "2 / 5"; empty with fewer than two images.
QString counterText(int index, int count);

// The size a still picture is decoded at for a viewport of `available` logical pixels at `dpr`:
// the larger of the box limits (85 % of the width, 75 % of the height) × dpr, rounded, at most
// 2560, as the width when the width limit is the larger, else as the height (the other side 0,
// left to the picture's ratio). Invalid (no decode size) when the viewport is not finite.
QSize decodeSize(QSizeF available, double dpr);

// By type (the part before ";", any case) or by name.
bool isGif(const QString &mimeType, const QString &name);

} // namespace vintorra::imageviewer
