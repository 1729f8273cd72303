/*
 * Keeps an edit as an untouched source picture and a list of steps whose points and regions are in
 * source coordinates. Input arrives in shown coordinates, is mapped back through the current crop
 * and orientation and is appended by push; undo and redo move steps between two lists. Marks and
 * effects are painted in order onto a cached canvas of the source's size, while turns, mirrors,
 * crops and resets only change the geometry folded from the list. render therefore crops and turns
 * the finished canvas last. m_canvasSteps says how many steps the canvas already includes.
 */
#include "presentation/widgets/image_editor/image_edit_document.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vintorra {

// These kinds leave the canvas pixels alone: canvas() skips them, and undo relies on that to keep
// the cached canvas.
bool EditOperation::isTransform() const {
    return kind == Kind::rotate || kind == Kind::flip || kind == Kind::crop || kind == Kind::resetTransform;
}

ImageEditDocument::ImageEditDocument(QImage source)
    : m_source(source.isNull() ? QImage() : source.convertToFormat(QImage::Format_ARGB32_Premultiplied)) {}

// --- steps and history -------------------------------------------------------------------------------

void ImageEditDocument::push(EditOperation op) {
    // Steps past the undo limit stay in the list, since the canvas and the geometry are rebuilt
    // from all of it; only the floor moves.
    m_ops.append(std::move(op));
    m_redo.clear();
    // The oldest step beyond the limit stays done for good.
    if (m_ops.size() - m_undoFloor > kMaxUndoSteps) ++m_undoFloor;
}

bool ImageEditDocument::undo() {
    if (!canUndo()) return false;
    EditOperation op = m_ops.takeLast();
    // With three steps on the canvas, undoing a flip sets the counter to 2, while undoing a line
    // sets it to -1 and makes canvas() start again from the source. If the canvas had not reached
    // the step yet, the counter is still right.
    if (m_canvasSteps > m_ops.size()) {
        // A turn, mirror or crop left the marked-up original as it is; a mark undone must go from it.
        m_canvasSteps = op.isTransform() ? m_ops.size() : -1;
    }
    m_redo.append(std::move(op));
    return true;
}

bool ImageEditDocument::redo() {
    if (m_redo.isEmpty()) return false;
    // Appended directly, because push would clear the steps still waiting to be redone.
    m_ops.append(m_redo.takeLast());
    if (m_ops.size() - m_undoFloor > kMaxUndoSteps) ++m_undoFloor;
    return true;
}

// --- geometry ---------------------------------------------------------------------------------------

ImageEditDocument::Geometry ImageEditDocument::geometryOf(qsizetype stepCount) const {
    Geometry g{m_source.rect(), QTransform()};
    for (qsizetype i = 0; i < stepCount && i < m_ops.size(); ++i) {
        const EditOperation &op = m_ops[i];
        switch (op.kind) {
        case EditOperation::Kind::rotate:
            // QTransform applies the left factor first, so multiplying on the right makes each
            // turn or mirror act on the picture as it was shown at that step.
            g.orientation = g.orientation * QTransform().rotate(90.0 * op.quarterTurns);
            break;
        case EditOperation::Kind::flip:
            g.orientation = g.orientation * (op.horizontal ? QTransform::fromScale(-1, 1) : QTransform::fromScale(1, -1));
            break;
        case EditOperation::Kind::crop:
            // A crop region is already in source pixels and was cut to the crop before it, so it
            // replaces the old one instead of being combined with it.
            g.crop = op.region;
            break;
        case EditOperation::Kind::resetTransform:
            // Forgets the turns, mirrors and crops before this step; marks are not touched.
            g = Geometry{m_source.rect(), QTransform()};
            break;
        default:
            break;
        }
    }
    return g;
}

QRect ImageEditDocument::crop() const { return geometry().crop; }

QTransform ImageEditDocument::orientation() const { return geometry().orientation; }

namespace {

// The shown picture of a crop of size `size` turned by `orientation` begins at this point of the
// turned plane.
QPointF shownOrigin(const QTransform &orientation, QSizeF size) {
    // Turning moves the picture off the origin: a 400 x 300 crop turned by 90 degrees covers x
    // from -300 to 0 and y from 0 to 400, so its origin is (-300, 0).
    return orientation.mapRect(QRectF(QPointF(0, 0), size)).topLeft();
}

} // namespace

QSize ImageEditDocument::shownSize() const {
    const Geometry g = geometry();
    return g.orientation.mapRect(QRectF(QPointF(0, 0), QSizeF(g.crop.size()))).size().toSize();
}

QPointF ImageEditDocument::toSource(QPointF shown) const {
    const Geometry g = geometry();
    const QPointF origin = shownOrigin(g.orientation, QSizeF(g.crop.size()));
    // Undoes toShown in reverse order: add the origin, turn back, add the crop's corner. With a
    // 400 x 300 crop at (10, 20) turned by 90 degrees, shown (0, 0) becomes (-300, 0), then (0,
    // 300), then (10, 320), the crop's bottom left corner.
    return g.orientation.inverted().map(shown + origin) + QPointF(g.crop.topLeft());
}

QRectF ImageEditDocument::toSource(const QRectF &shown) const {
    // A turn or mirror can swap the corners, hence normalized. Two corners are enough because
    // quarter turns and mirrors keep the sides parallel to the axes.
    return QRectF(toSource(shown.topLeft()), toSource(shown.bottomRight())).normalized();
}

QPointF ImageEditDocument::toShown(QPointF source) const {
    const Geometry g = geometry();
    const QPointF origin = shownOrigin(g.orientation, QSizeF(g.crop.size()));
    return g.orientation.map(source - QPointF(g.crop.topLeft())) - origin;
}

QList<QPointF> ImageEditDocument::mapToSource(const QList<QPointF> &shown) const {
    QList<QPointF> out;
    out.reserve(shown.size());
    for (const QPointF &p : shown) out.append(toSource(p));
    return out;
}

namespace {

// Whole pixels of a rectangle in picture coordinates, inside `bounds`.
QRect pixelRect(const QRectF &r, const QRect &bounds) {
    const QRectF n = r.normalized();
    const int left = qRound(n.left());
    const int top = qRound(n.top());
    const int right = qRound(n.right());
    const int bottom = qRound(n.bottom());
    if (right <= left || bottom <= top) return {};
    // QRect's second corner is inclusive, hence the -1: edges at 10.4 and 19.6 round to 10 and 20
    // and give the ten pixels 10 to 19. A rectangle that rounds to no width or height has already
    // returned empty.
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)).intersected(bounds);
}

} // namespace

// --- adding steps -----------------------------------------------------------------------------------

bool ImageEditDocument::addShape(EditOperation::Kind kind, const QList<QPointF> &shownPoints, const EditPen &pen) {
    if (isNull() || shownPoints.isEmpty() || pen.width <= 0) return false;
    EditOperation op;
    op.kind = kind;
    op.pen = pen;
    switch (kind) {
    case EditOperation::Kind::freehand:
        op.points = mapToSource(shownPoints);
        break;
    case EditOperation::Kind::arrow:
    case EditOperation::Kind::line:
    case EditOperation::Kind::rectangle:
    case EditOperation::Kind::ellipse:
        // A drag that ends where it began has no extent and adds no step. Otherwise only its two
        // ends are kept, whatever points lie between them.
        if (shownPoints.size() < 2 || shownPoints.first() == shownPoints.last()) return false;
        op.points = mapToSource({shownPoints.first(), shownPoints.last()});
        break;
    case EditOperation::Kind::polygon:
        if (shownPoints.size() < 3) return false;
        op.points = mapToSource(shownPoints);
        break;
    default:
        return false;
    }
    push(std::move(op));
    return true;
}

bool ImageEditDocument::addText(QPointF shownTopLeft, const QString &text, const QColor &color, qreal fontSize,
                                bool background, int alignment) {
    if (isNull() || text.trimmed().isEmpty() || fontSize <= 0) return false;
    EditOperation op;
    op.kind = EditOperation::Kind::text;
    op.points = {toSource(shownTopLeft)};
    op.text = text;
    op.pen.color = color;
    op.fontSize = fontSize;
    op.textBackground = background;
    op.textAlignment = alignment;
    // Storing the inverse of the current orientation makes the text read upright in the view it
    // was typed in. Turns made later carry it along with the rest of the picture.
    op.textTransform = orientation().inverted();
    push(std::move(op));
    return true;
}

bool ImageEditDocument::addRegionEffect(EditOperation::Kind kind, const QRectF &shownRect, int strength) {
    if (isNull() || strength < 1) return false;
    if (kind != EditOperation::Kind::blur && kind != EditOperation::Kind::pixelate) return false;
    // The effect is limited to the visible crop, and what remains must be at least 2 x 2 pixels.
    const QRect region = pixelRect(toSource(shownRect), crop());
    if (region.width() < 2 || region.height() < 2) return false;
    EditOperation op;
    op.kind = kind;
    op.region = region;
    op.strength = strength;
    push(std::move(op));
    return true;
}

bool ImageEditDocument::addEraser(const QList<QPointF> &shownPoints, qreal width) {
    if (isNull() || shownPoints.isEmpty() || width <= 0) return false;
    EditOperation op;
    op.kind = EditOperation::Kind::eraser;
    op.points = mapToSource(shownPoints);
    op.pen.width = width;
    push(std::move(op));
    return true;
}

void ImageEditDocument::rotate(int quarterTurns) {
    // The remainder keeps its sign: 5 becomes 1, -1 stays -1, and 4 becomes 0, which adds no step.
    quarterTurns %= 4;
    if (isNull() || quarterTurns == 0) return;
    EditOperation op;
    op.kind = EditOperation::Kind::rotate;
    op.quarterTurns = quarterTurns;
    push(std::move(op));
}

void ImageEditDocument::flip(bool horizontal) {
    if (isNull()) return;
    EditOperation op;
    op.kind = EditOperation::Kind::flip;
    op.horizontal = horizontal;
    push(std::move(op));
}

bool ImageEditDocument::cropTo(const QRectF &shownRect) {
    if (isNull()) return false;
    const QRect current = crop();
    const QRect region = pixelRect(toSource(shownRect), current);
    // A crop equal to the current one is refused, so it neither uses up an undo step nor clears
    // the redo list.
    if (region.isEmpty() || region == current) return false;
    EditOperation op;
    op.kind = EditOperation::Kind::crop;
    op.region = region;
    push(std::move(op));
    return true;
}

bool ImageEditDocument::resetTransform() {
    if (isNull()) return false;
    const Geometry g = geometry();
    // Compares the resulting geometry, not the steps: two equal mirrors cancel out and leave
    // nothing to reset.
    if (g.crop == m_source.rect() && g.orientation.isIdentity()) return false;
    EditOperation op;
    op.kind = EditOperation::Kind::resetTransform;
    push(std::move(op));
    return true;
}

// --- drawing ------------------------------------------------------------------------------------------

QList<QPointF> ImageEditDocument::hexagonIn(const QRectF &rect) {
    const QRectF r = rect.normalized();
    const QPointF c = r.center();
    QList<QPointF> corners;
    for (int i = 0; i < 6; ++i) {
        const qreal a = qDegreesToRadians(60.0 * i);
        // The corners lie on the ellipse inscribed in the rectangle, from the right-hand side
        // onwards. For 200 x 100 at the origin the first is (200, 50) and the second about (150,
        // 93.3), so the hexagon touches the left and right sides but not the top and bottom.
        corners.append(QPointF(c.x() + r.width() / 2 * std::cos(a), c.y() + r.height() / 2 * std::sin(a)));
    }
    return corners;
}

namespace {

QPen penFor(const EditPen &pen) {
    QPen p(pen.color, pen.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    if (pen.style == EditLineStyle::dashed) p.setStyle(Qt::DashLine);
    if (pen.style == EditLineStyle::dashDot) p.setStyle(Qt::DashDotLine);
    // Flat ends keep the dashes apart; round ones would close the gaps of a thick line.
    if (pen.style != EditLineStyle::solid) p.setCapStyle(Qt::FlatCap);
    return p;
}

QPainterPath pathThrough(const QList<QPointF> &points) {
    // Needs at least one point; both callers return early on an empty list.
    QPainterPath path(points.first());
    if (points.size() == 1) {
        path.lineTo(points.first() + QPointF(0.01, 0));  // a dot for a single touch
        return path;
    }
    for (qsizetype i = 1; i < points.size(); ++i) path.lineTo(points[i]);
    return path;
}

void paintArrow(QPainter &painter, QPointF from, QPointF to, qreal width) {
    painter.drawLine(from, to);
    const qreal angle = std::atan2(to.y() - from.y(), to.x() - from.x());
    // The head grows with the line but is never shorter than 12: width 2 gives 12, width 5 gives
    // 20.
    const qreal head = std::max<qreal>(width * 4, 12);
    // The head is drawn solid even on a dashed arrow, where its short strokes could fall into the
    // gaps.
    QPen solid = painter.pen();
    solid.setStyle(Qt::SolidLine);
    solid.setCapStyle(Qt::RoundCap);
    painter.setPen(solid);
    for (const qreal side : {-1.0, 1.0}) {
        // Adding pi points back along the shaft, and each side opens by 30 degrees: for an arrow
        // pointing right the strokes run at 150 and 210 degrees.
        const qreal a = angle + M_PI + side * M_PI / 6;
        painter.drawLine(to, to + QPointF(head * std::cos(a), head * std::sin(a)));
    }
}

void paintText(QPainter &painter, const EditOperation &op) {
    QFont font = painter.font();
    font.setPixelSize(std::max(1, qRound(op.fontSize)));
    font.setBold(true);
    painter.setFont(font);
    painter.translate(op.points.first());
    // Combined with the translation just made, so the text turns about its own top left point.
    painter.setTransform(op.textTransform, true);
    const int flags = op.textAlignment | Qt::AlignTop;
    // Measured in a huge box so that no line is wrapped; only the text's own line breaks count.
    // Alignment then works within the width of the longest line.
    const QRectF box = QFontMetricsF(font).boundingRect(QRectF(0, 0, 1e6, 1e6), Qt::AlignLeft | Qt::AlignTop, op.text);
    const qreal pad = op.fontSize * 0.25;
    const QRectF textBox(pad, pad, box.width(), box.height());
    QColor ink = op.pen.color;
    if (op.textBackground) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(op.pen.color);
        painter.drawRoundedRect(textBox.adjusted(-pad, -pad, pad, pad), pad, pad);
        // The pen colour has become the background, so the ink is chosen by its brightness: yellow
        // has a grey value of 215 and gets black, pure red has 87 and gets white.
        ink = qGray(op.pen.color.rgb()) > 150 ? QColor(Qt::black) : QColor(Qt::white);
    }
    painter.setPen(ink);
    painter.drawText(textBox, flags, op.text);
}

} // namespace

void ImageEditDocument::paintOperation(QImage &canvas, const EditOperation &op, const QImage &original) {
    using Kind = EditOperation::Kind;
    if (op.kind == Kind::blur || op.kind == Kind::pixelate) {
        const QRect region = op.region.intersected(canvas.rect());
        if (region.isEmpty()) return;
        const QImage part = canvas.copy(region);
        const QImage done = op.kind == Kind::blur ? imageeffects::blurred(part, op.strength)
                                                  : imageeffects::pixelated(part, op.strength);
        QPainter painter(&canvas);
        // Source mode replaces the pixels, alpha included. Blending would let the sharp picture
        // show through wherever the result is translucent.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(region.topLeft(), done);
        return;
    }
    if (op.points.isEmpty()) return;
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    if (op.kind == Kind::eraser) {
        // The original, drawn through the path, replaces whatever was drawn there (its own
        // transparency included).
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        // The texture starts at the canvas origin, so each pixel under the stroke gets the source
        // pixel of the same position. Blurred and pixelated areas are restored along with drawn
        // marks.
        painter.setPen(QPen(QBrush(original), op.pen.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(pathThrough(op.points));
        return;
    }
    paintMark(painter, op);
}

void ImageEditDocument::paintMark(QPainter &painter, const EditOperation &op) {
    using Kind = EditOperation::Kind;
    if (op.points.isEmpty()) return;
    // paintText moves and turns the painter, so the state is saved here and restored at the end
    // for the caller's next drawing.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setOpacity(painter.opacity() * std::clamp<qreal>(op.pen.opacity, 0.05, 1.0));
    painter.setPen(penFor(op.pen));
    painter.setBrush(op.pen.filled ? QBrush(op.pen.color) : QBrush(Qt::NoBrush));
    switch (op.kind) {
    case Kind::text:
        paintText(painter, op);
        break;
    case Kind::freehand:
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(pathThrough(op.points));
        break;
    case Kind::line:
        painter.drawLine(op.points.first(), op.points.last());
        break;
    case Kind::arrow:
        paintArrow(painter, op.points.first(), op.points.last(), op.pen.width);
        break;
    case Kind::rectangle:
        // Normalized because the drag may have run in any direction, and the stored points may
        // have been turned as well.
        painter.drawRect(QRectF(op.points.first(), op.points.last()).normalized());
        break;
    case Kind::ellipse:
        painter.drawEllipse(QRectF(op.points.first(), op.points.last()).normalized());
        break;
    case Kind::polygon:
        painter.drawPolygon(QPolygonF(op.points));
        break;
    default:
        break;
    }
    painter.restore();
}

const QImage &ImageEditDocument::canvas() const {
    // Starts over from the source when the cache is marked stale or includes more steps than the
    // list holds. Otherwise the loop below paints just the steps added since the last call.
    if (m_canvasSteps < 0 || m_canvasSteps > m_ops.size()) {
        m_canvas = m_source;
        m_canvas.detach();
        m_canvasSteps = 0;
    }
    for (; m_canvasSteps < m_ops.size(); ++m_canvasSteps) {
        const EditOperation &op = m_ops[m_canvasSteps];
        if (!op.isTransform()) paintOperation(m_canvas, op, m_source);
    }
    return m_canvas;
}

QImage ImageEditDocument::render() const {
    if (isNull()) return {};
    const Geometry g = geometry();
    // The crop is in source coordinates, so it has to be cut out before the turn. Marks outside it
    // stay on the canvas and reappear when the crop is undone or reset.
    QImage cropped = canvas().copy(g.crop);
    if (g.orientation.isIdentity()) return cropped;
    // Quarter turns and mirrors move whole pixels, so no smoothing is needed.
    return cropped.transformed(g.orientation, Qt::FastTransformation);
}

// --- effects --------------------------------------------------------------------------------------------

namespace imageeffects {

namespace {

// One box pass along rows (or columns) of a premultiplied picture, edges repeated.
void boxPass(QImage &image, int radius, bool alongRows) {
    const int lines = alongRows ? image.height() : image.width();
    const int length = alongRows ? image.width() : image.height();
    if (length < 2 || radius < 1) return;
    const int span = 2 * radius + 1;
    std::vector<QRgb> line(size_t(length), 0);
    uchar *bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    auto pixel = [&](int l, int i) -> QRgb & {
        const int x = alongRows ? i : l;
        const int y = alongRows ? l : i;
        return reinterpret_cast<QRgb *>(bits + y * stride)[x];
    };
    for (int l = 0; l < lines; ++l) {
        // The line is copied first because the pixels are overwritten in place, while the running
        // sums still need the old values behind the current one.
        for (int i = 0; i < length; ++i) line[size_t(i)] = pixel(l, i);
        auto at = [&](int i) { return line[size_t(std::clamp(i, 0, length - 1))]; };
        int a = 0, r = 0, g = 0, b = 0;
        for (int k = -radius; k <= radius; ++k) {
            const QRgb p = at(k);
            a += qAlpha(p), r += qRed(p), g += qGreen(p), b += qBlue(p);
        }
        for (int i = 0; i < length; ++i) {
            // The sums cover the window from i - radius to i + radius, and sliding it costs one
            // subtraction and one addition whatever the radius. With radius 1, the values 0 0 9 0
            // 0 become 0 3 3 3 0.
            pixel(l, i) = qRgba(r / span, g / span, b / span, a / span);
            const QRgb out = at(i - radius);
            const QRgb in = at(i + radius + 1);
            a += qAlpha(in) - qAlpha(out);
            r += qRed(in) - qRed(out);
            g += qGreen(in) - qGreen(out);
            b += qBlue(in) - qBlue(out);
        }
    }
}

} // namespace

QImage blurred(const QImage &image, int radius) {
    QImage out = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Three box passes in each direction come close to a Gaussian blur. Radius 10 gives a box
    // radius of 5, so a pixel spreads up to 15 pixels; radius 1 would halve to 0 and is raised to
    // 1.
    const int box = std::max(1, radius / 2);
    for (int pass = 0; pass < 3; ++pass) {
        boxPass(out, box, true);
        boxPass(out, box, false);
    }
    return out;
}

QImage pixelated(const QImage &image, int block) {
    if (image.isNull() || block < 2) return image;
    // Rounded up so that the tiles cover the whole picture: width 103 with block 10 gives 11
    // tiles, which are enlarged to 110 and cut back to 103.
    const QSize small((image.width() + block - 1) / block, (image.height() + block - 1) / block);
    // The smooth reduction averages the colours of each tile; the fast enlargement after it keeps
    // the tiles hard-edged.
    const QImage averaged = image.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return averaged.scaled(small * block, Qt::IgnoreAspectRatio, Qt::FastTransformation)
        .copy(0, 0, image.width(), image.height())
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace imageeffects

} // namespace vintorra
