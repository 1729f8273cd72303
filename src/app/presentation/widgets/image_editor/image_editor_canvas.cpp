/*
 * Shows the model's picture centred and scaled in a Qt Quick item, and turns left-button input
 * into calls on the model. Mouse positions pass through toShown, so the drag, polygon corners,
 * crop frame and text anchor are all held in shown-picture pixels and stay in place on the picture
 * when the item is resized. A drag runs from press through move to release, which commits it.
 * Polygons and crops outlive the button and wait for finishPolygon or applyCrop. Painting draws
 * the picture first, then a preview of whatever is unfinished.
 */
#include "presentation/widgets/image_editor/image_editor_canvas.h"

#include <QCursor>
#include <QPainter>
#include <QPainterPath>

namespace vintorra {

namespace {

// A small picture is enlarged at most this much to fill the screen.
constexpr double kMaxZoom = 4.0;
// A click this close (screen pixels) to a polygon's first corner closes it.
constexpr double kCloseDistance = 12.0;

} // namespace

ImageEditorCanvas::ImageEditorCanvas(QQuickItem *parent) : QQuickPaintedItem(parent) {
    setAcceptedMouseButtons(Qt::LeftButton);
    setCursor(Qt::CrossCursor);
    setAntialiasing(true);
}

void ImageEditorCanvas::setEditor(ImageEditorModel *editor) {
    if (editor == m_editor) return;
    if (m_editor) disconnect(m_editor, nullptr, this, nullptr);
    m_editor = editor;
    // Points collected so far are in the old picture's pixels and mean nothing on another one.
    cancelGesture();
    if (m_editor) {
        connect(m_editor, &ImageEditorModel::pictureChanged, this, [this] {
            Q_EMIT layoutChanged();
            update();
        });
        // settingsChanged does not say what changed, so the last tool is remembered for
        // comparison.
        m_tool = m_editor->tool();
        connect(m_editor, &ImageEditorModel::settingsChanged, this, [this] {
            // Another tool ends what the last one had started; a colour or width just shows.
            if (m_editor->tool() != m_tool) cancelGesture();
            m_tool = m_editor->tool();
            update();
        });
    }
    Q_EMIT editorChanged();
    Q_EMIT layoutChanged();
    update();
}

void ImageEditorCanvas::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) {
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // Scale and rectangle are computed from the item's size on each call, so a resize changes
    // both.
    Q_EMIT layoutChanged();
}

double ImageEditorCanvas::pictureScale() const {
    if (!m_editor || m_editor->shownWidth() < 1 || m_editor->shownHeight() < 1) return 1.0;
    // The tightest limit wins: in an 800 × 600 item, a 1600 × 600 picture gets 0.5 from its width,
    // while a 100 × 100 one would fit at 6 but is held to 4.
    return std::min({width() / m_editor->shownWidth(), height() / m_editor->shownHeight(), kMaxZoom});
}

QRectF ImageEditorCanvas::pictureRect() const {
    if (!m_editor) return {};
    const double scale = pictureScale();
    const QSizeF size(m_editor->shownWidth() * scale, m_editor->shownHeight() * scale);
    // Spare room is split evenly: 1600 × 600 at scale 0.5 covers 800 × 300, so in an 800 × 600
    // item it starts at y = 150.
    return QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

QPointF ImageEditorCanvas::toShown(QPointF itemPoint) const {
    // Undoes toItem: with that offset of 150 and scale 0.5, item point (400, 300) is picture point
    // (800, 300).
    return (itemPoint - pictureRect().topLeft()) / pictureScale();
}

QPointF ImageEditorCanvas::toItem(QPointF shown) const { return shown * pictureScale() + pictureRect().topLeft(); }

// --- gestures -----------------------------------------------------------------------------------------

void ImageEditorCanvas::mousePressEvent(QMouseEvent *event) {
    if (!m_editor || m_editor->busy()) return;
    const QString tool = m_editor->tool();
    const QPointF point = toShown(event->position());
    event->accept();
    if (tool == QLatin1String("text")) {
        // Kept until placeText, as the text arrives later; the signal carries the same spot in
        // item coordinates.
        m_textAnchor = point;
        Q_EMIT textRequested(event->position().x(), event->position().y());
        return;
    }
    if (tool == QLatin1String("polygon")) {
        // Measured on the item, not the picture, so the closing zone feels the same at any zoom;
        // at scale 0.5 it spans 24 picture pixels. Below three corners a click near the first one
        // just adds another.
        if (m_polygon.size() >= 3 && QLineF(toItem(m_polygon.first()), event->position()).length() <= kCloseDistance) {
            finishPolygon();
            return;
        }
        m_polygon.append(point);
        Q_EMIT gestureChanged();
        update();
        return;
    }
    m_dragging = true;
    m_gesture = {point};
    if (tool == QLatin1String("crop")) m_crop = QRectF();
    update();
}

void ImageEditorCanvas::mouseMoveEvent(QMouseEvent *event) {
    if (!m_dragging || !m_editor) return;
    const QPointF point = toShown(event->position());
    // Path tools keep every position. The others need two ends, so the second point is overwritten
    // as the pointer moves.
    if (m_editor->toolDrawsPath()) {
        m_gesture.append(point);
    } else {
        if (m_gesture.size() < 2) m_gesture.append(point);
        else m_gesture.last() = point;
    }
    if (m_editor->tool() == QLatin1String("crop")) {
        const QRectF whole(0, 0, m_editor->shownWidth(), m_editor->shownHeight());
        // Normalizing allows a drag in any direction. On a 1000 × 800 picture, dragging from (300,
        // 200) to (-50, 40) leaves x 0 to 300 and y 40 to 200.
        m_crop = QRectF(m_gesture.first(), m_gesture.last()).normalized().intersected(whole);
        Q_EMIT gestureChanged();
    }
    update();
}

void ImageEditorCanvas::mouseReleaseEvent(QMouseEvent *event) {
    if (!m_dragging || !m_editor) return;
    // Takes the release position as the last point while m_dragging is still true; even a click
    // without movement then gives two points.
    mouseMoveEvent(event);
    m_dragging = false;
    const QList<QPointF> gesture = std::exchange(m_gesture, {});
    // The crop frame stays until it is applied; every other gesture is a step now.
    if (m_editor->tool() != QLatin1String("crop")) m_editor->commitGesture(gesture, pictureScale());
    update();
}

void ImageEditorCanvas::mouseDoubleClickEvent(QMouseEvent *event) {
    if (m_editor && m_editor->tool() == QLatin1String("polygon")) {
        event->accept();
        finishPolygon();
        return;
    }
    mousePressEvent(event);
}

bool ImageEditorCanvas::finishPolygon() {
    if (!m_editor) return false;
    // The corners are taken out before the commit and are gone even if the model returns false.
    const QList<QPointF> corners = std::exchange(m_polygon, {});
    Q_EMIT gestureChanged();
    update();
    return m_editor->commitGesture(corners, pictureScale());
}

bool ImageEditorCanvas::applyCrop() {
    if (!m_editor || m_crop.isEmpty()) return false;
    const QRectF crop = std::exchange(m_crop, {});
    Q_EMIT gestureChanged();
    update();
    return m_editor->applyCrop(crop);
}

void ImageEditorCanvas::clearCrop() {
    if (m_crop.isEmpty()) return;
    m_crop = QRectF();
    Q_EMIT gestureChanged();
    update();
}

bool ImageEditorCanvas::placeText(const QString &text) {
    // Uses the position of the last press with the text tool, not the current pointer.
    return m_editor && m_editor->placeText(m_textAnchor, text, pictureScale());
}

void ImageEditorCanvas::cancelGesture() {
    // A plain drag does not count here: gestureChanged is sent only when a polygon or crop frame
    // is dropped.
    const bool had = !m_polygon.isEmpty() || !m_crop.isEmpty();
    m_gesture.clear();
    m_polygon.clear();
    m_crop = QRectF();
    // Later move and release events of an interrupted drag are then ignored, so nothing is
    // committed.
    m_dragging = false;
    if (had) Q_EMIT gestureChanged();
    update();
}

// --- painting -------------------------------------------------------------------------------------------

void ImageEditorCanvas::paint(QPainter *painter) {
    if (!m_editor || m_editor->shownImage().isNull()) return;
    const QRectF target = pictureRect();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(target, m_editor->shownImage());
    painter->save();
    // From here to restore() one unit is one picture pixel, which lets the stored points be drawn
    // unconverted; the clip keeps previews off the empty margins.
    painter->translate(target.topLeft());
    painter->scale(pictureScale(), pictureScale());
    painter->setClipRect(QRectF(0, 0, m_editor->shownWidth(), m_editor->shownHeight()));
    paintGesture(*painter);
    painter->restore();
}

void ImageEditorCanvas::paintGesture(QPainter &painter) const {
    using Kind = EditOperation::Kind;
    const QString tool = m_editor->tool();
    const double scale = pictureScale();
    // Divided by the scale to cancel the painter's scaling: at 0.5 the pen is 3 picture pixels
    // wide and shows as 1.5.
    const QPen frame(QColor(255, 255, 255, 230), 1.5 / scale, Qt::DashLine);
    if (tool == QLatin1String("crop")) {
        if (m_crop.isEmpty()) return;
        // Outside the frame is dimmed: what will be cut away.
        QPainterPath outside;
        outside.addRect(QRectF(0, 0, m_editor->shownWidth(), m_editor->shownHeight()));
        // The path's default odd-even fill leaves the area covered by both rectangles unpainted,
        // so the crop itself stays bright.
        outside.addRect(m_crop);
        painter.fillPath(outside, QColor(0, 0, 0, 140));
        painter.setPen(frame);
        painter.drawRect(m_crop);
        return;
    }
    if (tool == QLatin1String("polygon")) {
        if (m_polygon.isEmpty()) return;
        EditOperation op;
        // Two corners enclose nothing yet, so they are shown as an open path until the third is
        // set.
        op.kind = m_polygon.size() >= 3 ? Kind::polygon : Kind::freehand;
        op.points = m_polygon;
        op.pen = m_editor->penAt(scale);
        ImageEditDocument::paintMark(painter, op);
        painter.setPen(frame);
        for (const QPointF &corner : m_polygon) painter.drawEllipse(corner, 4 / scale, 4 / scale);
        return;
    }
    if (m_gesture.isEmpty()) return;
    const QRectF box = QRectF(m_gesture.first(), m_gesture.last()).normalized();
    if (tool == QLatin1String("blur") || tool == QLatin1String("pixelate")) {
        // The preview marks only the area; the effect itself is not computed during the drag.
        painter.fillRect(box, QColor(255, 255, 255, 60));
        painter.setPen(frame);
        painter.drawRect(box);
        return;
    }
    EditOperation op;
    op.points = m_gesture;
    op.pen = m_editor->penAt(scale);
    if (tool == QLatin1String("eraser")) {
        op.kind = Kind::freehand;
        // The eraser's track is drawn at twice the pen's width in translucent white; op.pen is a
        // copy, so the model's settings stay untouched.
        op.pen.width *= 2;
        op.pen.color = QColor(255, 255, 255, 120);
        op.pen.style = EditLineStyle::solid;
    } else if (tool == QLatin1String("hexagon")) {
        op.kind = Kind::polygon;
        op.points = ImageEditDocument::hexagonIn(box);
    } else if (tool == QLatin1String("arrow")) {
        op.kind = Kind::arrow;
    } else if (tool == QLatin1String("line")) {
        op.kind = Kind::line;
    } else if (tool == QLatin1String("rectangle")) {
        op.kind = Kind::rectangle;
    } else if (tool == QLatin1String("ellipse")) {
        op.kind = Kind::ellipse;
    } else {
        op.kind = Kind::freehand;
    }
    ImageEditDocument::paintMark(painter, op);
}

} // namespace vintorra
