/*
 * Paints the current frame of the LoopingGifPlayer it owns. The player's frameChanged asks for a
 * repaint and its stateChanged is passed on to QML. Loading waits for componentComplete, because
 * the player needs the item's size as its box before it decodes; a path set later loads at once
 * with the size of that moment.
 */
#include "presentation/widgets/messages/looping_gif_file.h"

#include "presentation/utils/registered_service.h"
#include "presentation/widgets/messages/looping_gif_player.h"

#include <QPainter>

namespace vintorra {

LoopingGifFile::LoopingGifFile(QQuickItem *parent)
    : QQuickPaintedItem(parent), m_player(std::make_unique<LoopingGifPlayer>(registeredClock())) {
    setAntialiasing(false);
    setSmooth(false);
    connect(m_player.get(), &LoopingGifPlayer::frameChanged, this, [this] { update(); });
    connect(m_player.get(), &LoopingGifPlayer::stateChanged, this, &LoopingGifFile::stateChanged);
}

LoopingGifFile::~LoopingGifFile() = default;

void LoopingGifFile::setPath(const QString &path) {
    if (path == m_path) return;
    m_path = path;
    Q_EMIT pathChanged();
    if (isComponentComplete()) {
        m_player->setBox(size().toSize());
        m_player->load(path);
    }
}

void LoopingGifFile::setFit(const QString &fit) {
    if (fit == m_fit) return;
    m_fit = fit;
    Q_EMIT fitChanged();
    update();
}

bool LoopingGifFile::loading() const { return m_player->isLoading(); }
bool LoopingGifFile::error() const { return m_player->hasError(); }

void LoopingGifFile::componentComplete() {
    QQuickPaintedItem::componentComplete();
    m_player->setBox(size().toSize());
    if (!m_path.isEmpty()) m_player->load(m_path);
}

void LoopingGifFile::paint(QPainter *painter) {
    const QImage &frame = m_player->frame();
    if (frame.isNull() || width() <= 0 || height() <= 0) return;
    const QSizeF box = size();
    QSizeF drawn = frame.size().toSizeF();
    // A 100 by 50 frame in a 200 by 200 box is drawn at 200 by 100 for "contain" and 400 by 200
    // otherwise.
    drawn.scale(box, m_fit == QLatin1StringView("contain") ? Qt::KeepAspectRatio : Qt::KeepAspectRatioByExpanding);
    // When the frame overflows, the offset is negative: (200 - 400) / 2 = -100, and the clip cuts
    // 100 from each side.
    const QRectF target((box.width() - drawn.width()) / 2, (box.height() - drawn.height()) / 2, drawn.width(), drawn.height());
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter->setClipRect(QRectF(QPointF(0, 0), box));
    painter->drawImage(target, frame);
}

} // namespace vintorra
