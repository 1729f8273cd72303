/*
 * Holds the state behind the image editor screen: decodes a picture into an edit document, turns
 * canvas gestures into document operations and encodes the outcome. load() must succeed before
 * there is anything to edit or finish. Edits the document accepts go through changed(), which
 * renders the document into m_shown; that image is both what the view reads and what finish()
 * encodes. m_busy refuses edits while a worker thread encodes, and m_closed makes a late result be
 * dropped.
 */
#include "presentation/widgets/image_editor/image_editor_model.h"

#include "core/utils/clock.h"
#include "core/utils/task.h"
#include "presentation/widgets/image_editor/image_edit_output.h"
#include "presentation/widgets/media/bounded_image_decoder.h"

#include <QBuffer>
#include <QDateTime>
#include <QImageReader>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace vintorra {

namespace {

// The only names setTool() accepts. A new drawing tool needs an entry here and a branch in
// commitGesture(); "text" and "crop" have no branch there because they arrive through placeText()
// and applyCrop().
const QStringList kTools = {
    QStringLiteral("freehand"), QStringLiteral("arrow"),   QStringLiteral("line"),     QStringLiteral("rectangle"),
    QStringLiteral("ellipse"),  QStringLiteral("hexagon"), QStringLiteral("polygon"),  QStringLiteral("text"),
    QStringLiteral("blur"),     QStringLiteral("pixelate"), QStringLiteral("eraser"),  QStringLiteral("crop"),
};

// A worker-thread job: a plain function, so no lambda temporary sits inside a co_await.
imageeditoutput::EncodedImage encodeJob(QImage image, bool preservePng) {
    return imageeditoutput::encode(image, preservePng);
}

} // namespace

ImageEditorModel::ImageEditorModel(const Clock *clock, QObject *parent) : QObject(parent), m_clock(clock) {
    // Only a starting value: setLineWidth() changes m_lineWidth alone, and penAt() derives the
    // width to draw with from it.
    m_pen.width = m_lineWidth;
}

bool ImageEditorModel::load(const QByteArray &bytes, const QString &fileName, const QString &mimeType) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // As the viewer does: a JPEG is read straight at the working size, other formats whole only
    // within the viewer's bound (a reader's scaled size would still decode them whole first).
    imageviewer::DecodeLimits limits;
    limits.maxLength = kMaxWorkingSide;
    const QImage image = imageviewer::decodeBounded(&buffer, {}, limits).image;
    // Returns before any member is touched, so a failed load leaves the previous picture and its
    // name in place.
    if (image.isNull()) return false;
    m_fileName = fileName;
    // Decided from the original bytes and type, which the decoded image no longer carries. This
    // and the file name are CONSTANT properties, so QML bindings made before load() are not told
    // of the new values.
    m_preservePng = imageeditoutput::shouldPreservePng(bytes, mimeType);
    m_document = ImageEditDocument(image);
    changed();
    return true;
}

// Has to follow each successful document change. The image is rendered before the signal because
// slots read the size and the pixels from m_shown.
void ImageEditorModel::changed() {
    m_shown = m_document.render();
    ++m_revision;
    Q_EMIT pictureChanged();
}

// --- settings -----------------------------------------------------------------------------------------

void ImageEditorModel::setTool(const QString &tool) {
    if (tool == m_tool || !kTools.contains(tool)) return;
    m_tool = tool;
    Q_EMIT settingsChanged();
}

void ImageEditorModel::setColor(const QColor &color) {
    if (!color.isValid() || color == m_pen.color) return;
    m_pen.color = color;
    Q_EMIT settingsChanged();
}

void ImageEditorModel::setLineWidth(int width) {
    width = std::clamp(width, 1, 64);
    if (width == m_lineWidth) return;
    m_lineWidth = width;
    Q_EMIT settingsChanged();
}

void ImageEditorModel::setLineStyle(int style) {
    // The clamp keeps the cast within the three styles: 7 becomes 2 and -1 becomes 0.
    const auto next = EditLineStyle(std::clamp(style, 0, 2));
    if (next == m_pen.style) return;
    m_pen.style = next;
    Q_EMIT settingsChanged();
}

void ImageEditorModel::setFilled(bool filled) {
    if (filled == m_pen.filled) return;
    m_pen.filled = filled;
    Q_EMIT settingsChanged();
}

void ImageEditorModel::setOpacity(double opacity) {
    opacity = std::clamp(opacity, 0.1, 1.0);
    // qFuzzyCompare is a relative test that fails near zero; the lower bound of 0.1 keeps the new
    // value away from there.
    if (qFuzzyCompare(opacity, m_pen.opacity)) return;
    m_pen.opacity = opacity;
    Q_EMIT settingsChanged();
}

void ImageEditorModel::setFontSize(int size) {
    size = std::clamp(size, 8, 200);
    if (size == m_fontSize) return;
    m_fontSize = size;
    Q_EMIT settingsChanged();
}

void ImageEditorModel::setTextBackground(bool on) {
    if (on == m_textBackground) return;
    m_textBackground = on;
    Q_EMIT settingsChanged();
}

void ImageEditorModel::setTextAlignment(int alignment) {
    // Drops the vertical flags first, so AlignLeft | AlignTop counts as AlignLeft. Justified or
    // combined horizontal flags are then refused.
    alignment &= Qt::AlignHorizontal_Mask;
    if (alignment != Qt::AlignLeft && alignment != Qt::AlignHCenter && alignment != Qt::AlignRight) return;
    if (alignment == m_textAlignment) return;
    m_textAlignment = alignment;
    Q_EMIT settingsChanged();
}

QVariantList ImageEditorModel::colors() {
    return {QColor(0xFF, 0x3B, 0x30), QColor(0xFF, 0x95, 0x00), QColor(0xFF, 0xCC, 0x00), QColor(0x34, 0xC7, 0x59),
            QColor(0x2B, 0xA9, 0xB3), QColor(0x00, 0x7A, 0xFF), QColor(0xAF, 0x52, 0xDE), QColor(Qt::white),
            QColor(Qt::black)};
}

QVariantList ImageEditorModel::lineWidths() { return {2, 4, 8, 14}; }

QVariantList ImageEditorModel::fontSizes() { return {18, 24, 32, 48}; }

// --- marks ----------------------------------------------------------------------------------------------

bool ImageEditorModel::toolDrawsPath() const {
    return m_tool == QLatin1String("freehand") || m_tool == QLatin1String("eraser");
}

// Converts the screen width to picture pixels: 4 at a scale of 0.5 gives 8, which shows as 4 on
// screen again. A scale of zero or less counts as 1.
EditPen ImageEditorModel::penAt(qreal scale) const {
    EditPen pen = m_pen;
    pen.width = m_lineWidth / (scale > 0 ? scale : 1.0);
    return pen;
}

bool ImageEditorModel::commitGesture(const QList<QPointF> &shownPoints, qreal scale) {
    if (m_busy || m_completed || shownPoints.isEmpty()) return false;
    using Kind = EditOperation::Kind;
    const EditPen pen = penAt(scale);
    // Sets the strength of blur and pixelate relative to the picture: a long side of 4096 gives 51
    // and 68, while 300 gives 3 and 5, with the 3 raised to the minimum of 4.
    const qreal longSide = std::max(m_document.shownSize().width(), m_document.shownSize().height());
    // Uses only the first and last points, for the hexagon and the region effects. Normalizing
    // makes a drag up and to the left give the same box as one down and to the right.
    const QRectF box = QRectF(shownPoints.first(), shownPoints.last()).normalized();
    bool done = false;
    // One branch runs at most, and a tool without one leaves `done` false. A hexagon is stored as
    // a polygon and needs a box of at least 2 by 2 picture pixels; the eraser is twice as wide as
    // the pen.
    if (m_tool == QLatin1String("freehand")) done = m_document.addShape(Kind::freehand, shownPoints, pen);
    else if (m_tool == QLatin1String("arrow")) done = m_document.addShape(Kind::arrow, shownPoints, pen);
    else if (m_tool == QLatin1String("line")) done = m_document.addShape(Kind::line, shownPoints, pen);
    else if (m_tool == QLatin1String("rectangle")) done = m_document.addShape(Kind::rectangle, shownPoints, pen);
    else if (m_tool == QLatin1String("ellipse")) done = m_document.addShape(Kind::ellipse, shownPoints, pen);
    else if (m_tool == QLatin1String("polygon")) done = m_document.addShape(Kind::polygon, shownPoints, pen);
    else if (m_tool == QLatin1String("hexagon"))
        done = box.width() >= 2 && box.height() >= 2 && m_document.addShape(Kind::polygon, ImageEditDocument::hexagonIn(box), pen);
    else if (m_tool == QLatin1String("eraser")) done = m_document.addEraser(shownPoints, pen.width * 2);
    // Strong enough to hide a face or a text at any picture size.
    else if (m_tool == QLatin1String("blur"))
        done = m_document.addRegionEffect(Kind::blur, box, std::max(4, int(longSide / 80)));
    else if (m_tool == QLatin1String("pixelate"))
        done = m_document.addRegionEffect(Kind::pixelate, box, std::max(4, int(longSide / 60)));
    if (done) changed();
    return done;
}

bool ImageEditorModel::placeText(QPointF shownTopLeft, const QString &text, qreal scale) {
    if (m_busy || m_completed) return false;
    // A font size of 32 at a scale of 0.25 becomes 128 picture pixels. Of the pen only the colour
    // is used, not its opacity.
    const qreal size = m_fontSize / (scale > 0 ? scale : 1.0);
    if (!m_document.addText(shownTopLeft, text, m_pen.color, size, m_textBackground, m_textAlignment)) return false;
    changed();
    return true;
}

bool ImageEditorModel::applyCrop(const QRectF &shownRect) {
    // cropTo() stands last because it alters the document; the flags must be able to stop it
    // first.
    if (m_busy || m_completed || !m_document.cropTo(shownRect)) return false;
    changed();
    return true;
}

void ImageEditorModel::undo() {
    if (!m_busy && m_document.undo()) changed();
}

void ImageEditorModel::redo() {
    if (!m_busy && m_document.redo()) changed();
}

void ImageEditorModel::rotate(int quarterTurns) {
    // Full turns in either direction, such as 4 or -8, change nothing, so they cause no document
    // change and no new render.
    if (m_busy || quarterTurns % 4 == 0) return;
    m_document.rotate(quarterTurns);
    changed();
}

void ImageEditorModel::flip(bool horizontal) {
    if (m_busy) return;
    m_document.flip(horizontal);
    changed();
}

void ImageEditorModel::resetTransform() {
    if (!m_busy && m_document.resetTransform()) changed();
}

// --- the result ----------------------------------------------------------------------------------------

ImageEditorResult ImageEditorModel::resultFrom(const imageeditoutput::EncodedImage &encoded) const {
    // The time becomes part of the file name in milliseconds since the epoch; passing a clock
    // makes that name predictable.
    const QDateTime now = m_clock ? m_clock->now() : QDateTime::currentDateTimeUtc();
    return {encoded.bytes, encoded.mimeType,
            imageeditoutput::editedFileName(m_fileName, encoded.extension, now.toMSecsSinceEpoch()), encoded.size};
}

void ImageEditorModel::finish() {
    if (m_busy || m_completed || m_closed || m_document.isNull()) return;
    // Raised before the job starts, so a second call is refused and no edit replaces m_shown while
    // it is being encoded.
    m_busy = true;
    Q_EMIT busyChanged();
    spawn(finishAsync(), "image editor result");
}

QCoro::Task<> ImageEditorModel::finishAsync() {
    // The model may be destroyed during the wait, so members can be used again only after this
    // pointer is checked.
    QPointer<ImageEditorModel> self(this);
    // Encoding a large picture takes a while: off the UI thread, which keeps showing "Подождите…".
    QFuture<imageeditoutput::EncodedImage> encoding = QtConcurrent::run(encodeJob, m_shown, m_preservePng);
    // The job has its own copies of the image and the flag, so the worker thread never reaches
    // into the model.
    const imageeditoutput::EncodedImage encoded = co_await encoding;
    // close() may have run during the encoding; the user has then left without a result, and none
    // is sent.
    if (!self || m_closed) co_return;
    m_busy = false;
    Q_EMIT busyChanged();
    // Empty bytes mean the encoding failed. m_completed stays false and m_busy is already down, so
    // finish() can be called again.
    if (encoded.bytes.isEmpty()) co_return;
    // Set before the signal, so a slot that calls back into finish() or commits a gesture is
    // refused.
    m_completed = true;
    Q_EMIT completed(resultFrom(encoded));
    // A slot of `completed` may delete the model, so it is checked again before the closing steps.
    if (!self) co_return;
    m_closed = true;
    Q_EMIT closed();
}

// During an encoding this does not stop the worker; it only makes finishAsync() discard what comes
// back.
void ImageEditorModel::close() {
    if (m_closed) return;
    m_closed = true;
    Q_EMIT closed();
}

} // namespace vintorra
