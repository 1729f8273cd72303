#pragma once

#include "presentation/widgets/image_editor/image_editor_model.h"

#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace vintorra {

// The picture of the image editor, fitted into the item, and the pointer gestures on it: a path for
// the brush and the eraser, corner to corner for lines, arrows, shapes and the blurred, pixelated or
// cropped rectangle, a click per corner for a polygon, and a click where a text goes. Finished
// gestures go to the editor's model; only the mark in progress and the crop frame live here.
class ImageEditorCanvas : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vintorra::ImageEditorModel *editor READ editor WRITE setEditor NOTIFY editorChanged)
    // Screen pixels per picture pixel.
    Q_PROPERTY(double pictureScale READ pictureScale NOTIFY layoutChanged)
    // Where the picture lies inside the item.
    Q_PROPERTY(QRectF pictureRect READ pictureRect NOTIFY layoutChanged)
    Q_PROPERTY(bool hasCropSelection READ hasCropSelection NOTIFY gestureChanged)
    // Corners of a polygon being placed.
    Q_PROPERTY(int polygonCorners READ polygonCorners NOTIFY gestureChanged)

public:
    explicit ImageEditorCanvas(QQuickItem *parent = nullptr);

    ImageEditorModel *editor() const { return m_editor; }
    void setEditor(ImageEditorModel *editor);
    double pictureScale() const;
    QRectF pictureRect() const;
    bool hasCropSelection() const { return !m_crop.isEmpty(); }
    int polygonCorners() const { return int(m_polygon.size()); }

    // The crop frame becomes the picture.
    Q_INVOKABLE bool applyCrop();
    Q_INVOKABLE void clearCrop();
    // The text asked for by `textRequested` is placed where the user clicked.
    Q_INVOKABLE bool placeText(const QString &text);
    // Closes the polygon being placed (Enter, a double click, or a click on its first corner).
    Q_INVOKABLE bool finishPolygon();
    Q_INVOKABLE void cancelGesture();

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void editorChanged();
    void layoutChanged();
    void gestureChanged();
    // The text tool was clicked at this point of the item.
    void textRequested(double x, double y);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    QPointF toShown(QPointF itemPoint) const;
    QPointF toItem(QPointF shown) const;
    void paintGesture(QPainter &painter) const;

    QPointer<ImageEditorModel> m_editor;
    QList<QPointF> m_gesture;   // shown coordinates
    QList<QPointF> m_polygon;   // shown coordinates
    QRectF m_crop;              // shown coordinates
    QPointF m_textAnchor;       // shown coordinates
    QString m_tool;
    bool m_dragging = false;
};

} // namespace vintorra
