/*
 * Works out the numbers behind the image viewer: zoom targets, pan limits, the close decision,
 * backdrop fading, page indexes and decode sizes. The functions keep no state, so a caller passes
 * in the current scale or transform and stores the result itself. Scale targets come first, and
 * zoomAbout() then turns one into a transform. A new transform from a zoom above 1 or from a pan
 * passes through clampPan() last, which keeps the viewport covered.
 */
#include "presentation/widgets/media/image_viewer_rules.h"

#include "presentation/utils/attachment_rules.h"

#include <algorithm>
#include <cmath>

namespace vintorra::imageviewer {

namespace {
double clampScale(double scale) { return std::clamp(scale, kMinScale, kMaxScale); }
} // namespace

// A scale of 1.0005 still counts as fitted here, although canZoomOut() already allows a step down
// from it.
bool isZoomed(double scale) { return scale > kZoomedAbove; }

// Steps from the current scale, not along a grid: 1.25 goes to 1.75, and 4.8 stops at 5.
double zoomInTarget(double scale) { return std::min(scale + kZoomStep, kMaxScale); }

double zoomOutTarget(double scale) { return std::max(scale - kZoomStep, kMinScale); }

double doubleTapTarget(double scale) { return scale > kMinScale ? kMinScale : 2.0; }

// The exponent makes turns add up and cancel out: 240 gives 1.25² = 1.5625 times the scale, and
// −120 undoes one notch unless a limit was hit.
double wheelTarget(double scale, double angleDelta) {
    if (!std::isfinite(angleDelta)) return clampScale(scale);
    return clampScale(scale * std::pow(1.25, angleDelta / 120.0));
}

double pinchTarget(double scale, double factor) {
    // NaN fails every comparison, so `factor <= 0.0` alone would let it through to the scale.
    if (!std::isfinite(factor) || factor <= 0.0) return clampScale(scale);
    return clampScale(scale * factor);
}

Transform clampPan(const Transform &current, QSizeF viewport) {
    Transform t = current;
    // Content laid out to fill the viewport and scaled by s spans [x, x + W × s]: it must cover [0, W].
    const double minX = std::min(0.0, viewport.width() - viewport.width() * t.scale);
    // The outer min keeps the lower bound at or below 0, which std::clamp needs. At scale 2 in a
    // viewport 800 high, y may run from −800 to 0; at scale 1 both bounds are 0 and the offset is
    // removed.
    const double minY = std::min(0.0, viewport.height() - viewport.height() * t.scale);
    t.x = std::clamp(t.x, minX, 0.0);
    t.y = std::clamp(t.y, minY, 0.0);
    return t;
}

Transform zoomAbout(const Transform &current, double target, QPointF anchor, QSizeF viewport) {
    // Returning to the fitted size also drops the pan, so no offset is left behind.
    if (target <= kMinScale) return {};
    const double from = current.scale;
    if (from <= 0) return current;
    const double to = std::min(target, kMaxScale);
    Transform next;
    next.scale = to;
    // (anchor − x) / from is the content point under the anchor, and the new offset draws that
    // point at the anchor again. From scale 1 to 2 about x = 100 with no offset, it becomes 100 −
    // 100 × 2 = −100.
    next.x = anchor.x() - (anchor.x() - current.x) * to / from;
    next.y = anchor.y() - (anchor.y() - current.y) * to / from;
    // Covering the viewport wins over holding the anchor, so near an edge the anchored point can
    // shift.
    return clampPan(next, viewport);
}

Transform zoomTo(const Transform &current, double target, QSizeF viewport) {
    return zoomAbout(current, target, QPointF(viewport.width() / 2, viewport.height() / 2), viewport);
}

Transform panBy(const Transform &current, QPointF delta, QSizeF viewport) {
    Transform t = current;
    t.x += delta.x();
    t.y += delta.y();
    return clampPan(t, viewport);
}

QString zoomText(double scale) { return QString::number(std::lround(scale * 100)) + QLatin1Char('%'); }

bool canZoomIn(double scale) { return scale < kMaxScale; }

bool canZoomOut(double scale) { return scale > kMinScale; }

// Either limit is enough, and both are strict: a slow release at exactly 120 stays open. The
// absolute values treat up and down alike.
bool shouldClose(double offset, double velocity) {
    return std::abs(offset) > kCloseDistance || std::abs(velocity) > kCloseVelocity;
}

// A drag of 110 is half the fade distance, so the result is 1 − 0.55 × 0.5 = 0.725.
double backdropOpacity(double offset) {
    const double faded = std::min(std::abs(offset) / kBackdropFadeDistance, 1.0);
    return std::clamp(1.0 - 0.55 * faded, 0.0, 1.0);
}

int clampIndex(int start, int count) {
    // With no pages the upper bound below would be −1, under the lower one, which std::clamp does
    // not allow.
    if (count <= 0) return 0;
    return std::clamp(start, 0, count - 1);
}

// The order is the fetch order: page 2 of 5 gives 3, then 1, while page 0 gives only 1.
QList<int> neighbours(int index, int count) {
    QList<int> out;
    if (index + 1 < count) out << index + 1;
    if (index >= 1 && index - 1 < count) out << index - 1;
    return out;
}

QString counterText(int index, int count) {
    if (count < 2) return {};
    return QString::number(index + 1) + QStringLiteral(" / ") + QString::number(count);
}

// A 1000 × 800 viewport at ratio 2 has limits 850 and 600, so the result is 1700 wide with a free
// height. At 400 × 800 the limits are 340 and 600, giving a height of 1200.
QSize decodeSize(QSizeF available, double dpr) {
    const double widthLimit = available.width() * 0.85;
    const double heightLimit = available.height() * 0.75;
    const double length = std::max(widthLimit, heightLimit) * dpr;
    if (!std::isfinite(length) || length <= 0) return {};
    const int side = int(std::min<double>(std::lround(length), kMaxDecodeLength));
    return widthLimit >= heightLimit ? QSize(side, 0) : QSize(0, side);
}

// Fills in just the type and name of an attachment, so the rule for message attachments decides
// here too.
bool isGif(const QString &mimeType, const QString &name) {
    FileAttachment named;
    named.mimeType = mimeType;
    named.fileName = name;
    return attachmentrules::isGif(named);
}

} // namespace vintorra::imageviewer
