#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QTransform>

#include <optional>

class QPainter;

namespace vintorra {

enum class EditLineStyle { solid, dashed, dashDot };

// How a drawn mark looks: colour, width in picture pixels, line style, fill and opacity.
struct EditPen {
    QColor color = QColor(0xFF, 0x3B, 0x30);
    qreal width = 6;
    EditLineStyle style = EditLineStyle::solid;
    bool filled = false;
    qreal opacity = 1.0;
    bool operator==(const EditPen &) const = default;
};

// One step of an edit. Marks are kept in the coordinates of the original picture, so turning,
// mirroring and cropping afterwards carry them along; a turn, a mirror, a crop and a reset of these
// are steps too, so they are undone like marks.
struct EditOperation {
    enum class Kind {
        freehand,
        arrow,
        line,
        rectangle,
        ellipse,
        polygon,
        text,
        blur,
        pixelate,
        eraser,
        rotate,
        flip,
        crop,
        resetTransform,
    };
    Kind kind = Kind::freehand;
    QList<QPointF> points;  // picture coordinates: a path, two ends, or a polygon's corners
    EditPen pen;
    QString text;
    qreal fontSize = 0;            // picture pixels
    bool textBackground = false;   // a box in the pen's colour behind the text
    int textAlignment = Qt::AlignLeft;
    QTransform textTransform;      // keeps the text upright as the picture was shown when it was written
    QRect region;                  // picture pixels: the blurred or pixelated area, or the crop
    int strength = 0;              // blur radius or pixel block size
    int quarterTurns = 0;          // rotate: +1 clockwise, -1 counter-clockwise
    bool horizontal = true;        // flip: left-right, else top-bottom

    bool isTransform() const;
    bool operator==(const EditOperation &) const = default;
};

// A picture being marked up: the original, the steps done (with undo and redo), and the picture
// they make. Positions from the view are in the shown picture's pixels (after turns, mirrors and the
// crop); the document maps them back to the original.
class ImageEditDocument {
public:
    static constexpr int kMaxUndoSteps = 1000;

    ImageEditDocument() = default;
    explicit ImageEditDocument(QImage source);

    bool isNull() const { return m_source.isNull(); }
    const QImage &source() const { return m_source; }
    const QList<EditOperation> &operations() const { return m_ops; }

    bool hasChanges() const { return !m_ops.isEmpty(); }
    bool canUndo() const { return m_ops.size() > m_undoFloor; }
    bool canRedo() const { return !m_redo.isEmpty(); }
    bool undo();
    bool redo();

    // --- the shown picture ----------------------------------------------------------------------
    // Its size in pixels, and where a shown point or rectangle lies on the original.
    QSize shownSize() const;
    QPointF toSource(QPointF shown) const;
    QRectF toSource(const QRectF &shown) const;
    QPointF toShown(QPointF source) const;
    // The crop (picture pixels of the original) and the turn-and-mirror now in force.
    QRect crop() const;
    QTransform orientation() const;

    // --- steps (shown coordinates); each clears what could be redone ---------------------------
    // A freehand path, or a line, arrow, rectangle, ellipse (two ends) or polygon (corners). False
    // when there is nothing to draw.
    bool addShape(EditOperation::Kind kind, const QList<QPointF> &shownPoints, const EditPen &pen);
    bool addText(QPointF shownTopLeft, const QString &text, const QColor &color, qreal fontSize, bool background,
                 int alignment = Qt::AlignLeft);
    // Blur (radius) or pixelate (block size) a rectangle of the shown picture.
    bool addRegionEffect(EditOperation::Kind kind, const QRectF &shownRect, int strength);
    // Rubs marks out along the path: the original shows through again.
    bool addEraser(const QList<QPointF> &shownPoints, qreal width);
    void rotate(int quarterTurns);
    void flip(bool horizontal);
    // Keeps the shown rectangle (clipped to the picture); false when nothing of it is left.
    bool cropTo(const QRectF &shownRect);
    // Back to the original's orientation and size (marks stay).
    bool resetTransform();

    // --- the result ---------------------------------------------------------------------------
    // The shown picture at the original's resolution.
    QImage render() const;
    // Draws one step onto a picture the size of the original.
    static void paintOperation(QImage &canvas, const EditOperation &op, const QImage &original);
    // Draws a line, shape, path or text in the painter's coordinates (also the view's preview of a
    // mark in progress).
    static void paintMark(QPainter &painter, const EditOperation &op);
    // A regular hexagon inside a rectangle (the shape tool's hexagon).
    static QList<QPointF> hexagonIn(const QRectF &rect);

private:
    struct Geometry {
        QRect crop;
        QTransform orientation;
    };
    Geometry geometryOf(qsizetype stepCount) const;
    Geometry geometry() const { return geometryOf(m_ops.size()); }
    void push(EditOperation op);
    const QImage &canvas() const;
    QList<QPointF> mapToSource(const QList<QPointF> &shown) const;

    QImage m_source;
    QList<EditOperation> m_ops;
    QList<EditOperation> m_redo;
    qsizetype m_undoFloor = 0;
    // The original with every mark drawn, kept up to date step by step; rebuilt after an undo.
    mutable QImage m_canvas;
    mutable qsizetype m_canvasSteps = -1;  // how many leading steps m_canvas reflects; -1: none
};

namespace imageeffects {
// A Gaussian-like blur (three box passes) of the whole picture.
QImage blurred(const QImage &image, int radius);
// Blocks of `block` pixels, each one colour.
QImage pixelated(const QImage &image, int block);
} // namespace imageeffects

} // namespace vintorra
