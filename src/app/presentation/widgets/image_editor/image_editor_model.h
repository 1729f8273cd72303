#pragma once

#include "presentation/widgets/image_editor/image_edit_document.h"
#include "presentation/widgets/image_editor/image_edit_output.h"

#include <QByteArray>
#include <QColor>
#include <QObject>
#include <QSize>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include <qcoro/qcorotask.h>

namespace vintorra {

class Clock;

// What the editor hands back: the edited picture's bytes, their type and the name to send them as.
struct ImageEditorResult {
    QByteArray bytes;
    QString mimeType;
    QString fileName;
    QSize size;
};

// The state of the image editor screen: the picture being marked up (`ImageEditDocument`), the tool
// and its settings, undo and redo, and the result. The canvas draws `shownImage` and hands finished
// marks in shown coordinates with its scale (screen pixels per picture pixel), so widths and text
// sizes chosen on screen come out the same on pictures of any size.
class ImageEditorModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the composer for one picture")
    Q_PROPERTY(QString fileName READ fileName CONSTANT)
    Q_PROPERTY(bool preservePng READ preservePng CONSTANT)
    // Raised on every change of the shown picture.
    Q_PROPERTY(int revision READ revision NOTIFY pictureChanged)
    Q_PROPERTY(int shownWidth READ shownWidth NOTIFY pictureChanged)
    Q_PROPERTY(int shownHeight READ shownHeight NOTIFY pictureChanged)
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY pictureChanged)
    Q_PROPERTY(bool canRedo READ canRedo NOTIFY pictureChanged)
    Q_PROPERTY(bool hasChanges READ hasChanges NOTIFY pictureChanged)
    // "freehand", "arrow", "line", "rectangle", "ellipse", "hexagon", "polygon", "text", "blur",
    // "pixelate", "eraser" or "crop".
    Q_PROPERTY(QString tool READ tool WRITE setTool NOTIFY settingsChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY settingsChanged)
    // Screen pixels.
    Q_PROPERTY(int lineWidth READ lineWidth WRITE setLineWidth NOTIFY settingsChanged)
    // 0 solid, 1 dashed, 2 dash-dot.
    Q_PROPERTY(int lineStyle READ lineStyle WRITE setLineStyle NOTIFY settingsChanged)
    Q_PROPERTY(bool filled READ filled WRITE setFilled NOTIFY settingsChanged)
    Q_PROPERTY(double opacity READ opacity WRITE setOpacity NOTIFY settingsChanged)
    Q_PROPERTY(int fontSize READ fontSize WRITE setFontSize NOTIFY settingsChanged)
    Q_PROPERTY(bool textBackground READ textBackground WRITE setTextBackground NOTIFY settingsChanged)
    // Left, centre or right as Qt's alignment flags.
    Q_PROPERTY(int textAlignment READ textAlignment WRITE setTextAlignment NOTIFY settingsChanged)
    Q_PROPERTY(QVariantList colors READ colors CONSTANT)
    Q_PROPERTY(QVariantList lineWidths READ lineWidths CONSTANT)
    Q_PROPERTY(QVariantList fontSizes READ fontSizes CONSTANT)
    // The result is being made ("Подождите…").
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    // The longest side a picture is edited at: the result is at most 2000 long anyway, and this
    // leaves room for a crop while a huge picture cannot take all the memory.
    static constexpr int kMaxWorkingSide = 4096;

    // `clock` names the result (its time in milliseconds); none uses the system's.
    explicit ImageEditorModel(const Clock *clock = nullptr, QObject *parent = nullptr);

    // Decodes the picture (at most kMaxWorkingSide on its long side). False when it cannot be decoded.
    bool load(const QByteArray &bytes, const QString &fileName, const QString &mimeType);

    const QString &fileName() const { return m_fileName; }
    bool preservePng() const { return m_preservePng; }
    const ImageEditDocument &document() const { return m_document; }
    int revision() const { return m_revision; }
    const QImage &shownImage() const { return m_shown; }
    int shownWidth() const { return m_shown.width(); }
    int shownHeight() const { return m_shown.height(); }
    bool canUndo() const { return m_document.canUndo(); }
    bool canRedo() const { return m_document.canRedo(); }
    bool hasChanges() const { return m_document.hasChanges(); }
    bool busy() const { return m_busy; }
    bool isCompleted() const { return m_completed; }

    QString tool() const { return m_tool; }
    void setTool(const QString &tool);
    QColor color() const { return m_pen.color; }
    void setColor(const QColor &color);
    int lineWidth() const { return m_lineWidth; }
    void setLineWidth(int width);
    int lineStyle() const { return int(m_pen.style); }
    void setLineStyle(int style);
    bool filled() const { return m_pen.filled; }
    void setFilled(bool filled);
    double opacity() const { return m_pen.opacity; }
    void setOpacity(double opacity);
    int fontSize() const { return m_fontSize; }
    void setFontSize(int size);
    bool textBackground() const { return m_textBackground; }
    void setTextBackground(bool on);
    int textAlignment() const { return m_textAlignment; }
    void setTextAlignment(int alignment);
    static QVariantList colors();
    static QVariantList lineWidths();
    static QVariantList fontSizes();

    // --- from the canvas (shown coordinates; `scale`: screen pixels per picture pixel) -----------
    // Whether the tool draws along a path as it goes (freehand, eraser) or from corner to corner.
    bool toolDrawsPath() const;
    // The pen a mark in progress is drawn with, in picture pixels.
    EditPen penAt(qreal scale) const;
    // A finished gesture of the current tool: a path, two corners, or a polygon's corners. False when
    // it made no step (too small, or a tool that takes no gesture).
    bool commitGesture(const QList<QPointF> &shownPoints, qreal scale);
    bool placeText(QPointF shownTopLeft, const QString &text, qreal scale);
    bool applyCrop(const QRectF &shownRect);

    // --- from the screen -------------------------------------------------------------------------
    Q_INVOKABLE void undo();
    Q_INVOKABLE void redo();
    Q_INVOKABLE void rotate(int quarterTurns);
    Q_INVOKABLE void flip(bool horizontal);
    Q_INVOKABLE void resetTransform();
    // Makes the result ("Готово"): `completed` with it, then `closed`.
    Q_INVOKABLE void finish();
    // Leaves without a result (after the confirmation when there are changes).
    Q_INVOKABLE void close();

Q_SIGNALS:
    void pictureChanged();
    void settingsChanged();
    void busyChanged();
    void completed(const vintorra::ImageEditorResult &result);
    void closed();

private:
    void changed();
    QCoro::Task<> finishAsync();
    ImageEditorResult resultFrom(const imageeditoutput::EncodedImage &encoded) const;

    const Clock *m_clock = nullptr;
    ImageEditDocument m_document;
    QImage m_shown;
    QString m_fileName;
    bool m_preservePng = false;
    int m_revision = 0;
    QString m_tool = QStringLiteral("freehand");
    EditPen m_pen;
    int m_lineWidth = 4;
    int m_fontSize = 32;
    bool m_textBackground = false;
    int m_textAlignment = Qt::AlignLeft;
    bool m_busy = false;
    bool m_completed = false;
    bool m_closed = false;
};

} // namespace vintorra

Q_DECLARE_METATYPE(vintorra::ImageEditorResult)
