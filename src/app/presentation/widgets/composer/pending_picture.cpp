#include "presentation/widgets/composer/pending_picture.h"

#include <QPainter>

namespace vintorra {

void PendingPicture::setImageVariant(const QVariant &image) {
    m_image = image.value<QImage>();
    Q_EMIT imageChanged();
    update();
}

void PendingPicture::paint(QPainter *painter) {
    if (m_image.isNull() || width() <= 0 || height() <= 0) return;
    // The middle of the picture at the item's ratio, scaled to fill it.
    const QSizeF box(width(), height());
    const QSizeF part = box.scaled(QSizeF(m_image.size()), Qt::KeepAspectRatio);
    const QRectF source(QPointF((m_image.width() - part.width()) / 2, (m_image.height() - part.height()) / 2), part);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(QRectF(QPointF(0, 0), box), m_image, source);
}

} // namespace vintorra
