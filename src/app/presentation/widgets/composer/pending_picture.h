#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace vintorra {

// A picture held in memory (an edited attachment, which is never written to disk), drawn to cover
// the item with its ratio kept.
class PendingPicture : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // A QImage (a QVariant, since QML has no image type of its own).
    Q_PROPERTY(QVariant image READ imageVariant WRITE setImageVariant NOTIFY imageChanged)

public:
    explicit PendingPicture(QQuickItem *parent = nullptr) : QQuickPaintedItem(parent) {}
    const QImage &image() const { return m_image; }
    QVariant imageVariant() const { return m_image; }
    void setImageVariant(const QVariant &image);
    void paint(QPainter *painter) override;

Q_SIGNALS:
    void imageChanged();

private:
    QImage m_image;
};

} // namespace vintorra
