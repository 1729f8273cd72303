#include "presentation/widgets/messages/emoji_layer.h"

#include "presentation/widgets/emoji/emoji_image_provider.h"
#include "presentation/widgets/messages/message_rich_text.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QQuickTextDocument>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <cmath>
#include <utility>

namespace vintorra {

namespace {
constexpr const char *kLayerName = "emojiLayer";

// Whether everything in a block runs left to right from its left edge: no right-to-left letter and
// no right-to-left or centring option. There a run of emoji goes rightwards, and one starting a line
// starts at the line's left edge. Asking a line where a character is scans the whole block for its
// direction each time when the block holds no letters, as a body of emoji does.
bool leftToRightOnly(const QTextBlock &block, const QTextDocument &document) {
    const QTextOption option = document.defaultTextOption();
    if (option.textDirection() == Qt::RightToLeft || block.blockFormat().layoutDirection() == Qt::RightToLeft) return false;
    const Qt::Alignment alignment = (block.blockFormat().hasProperty(QTextFormat::BlockAlignment) ? block.blockFormat().alignment()
                                                                                                  : option.alignment())
                                    & Qt::AlignHorizontal_Mask & ~Qt::AlignAbsolute;
    if (alignment != 0 && alignment != Qt::AlignLeft) return false;
    const QString text = block.text();
    for (const QChar c : text) {
        switch (c.direction()) {
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirAN:
        case QChar::DirRLE:
        case QChar::DirRLO:
        case QChar::DirRLI:
            return false;
        default:
            break;
        }
    }
    return true;
}
} // namespace

EmojiLayer::EmojiLayer(QQuickItem *view) : QQuickPaintedItem(view), m_view(view) {
    setObjectName(QLatin1String(kLayerName));
    setParentItem(view);
    if (auto *document = view->property("textDocument").value<QQuickTextDocument *>()) m_document = document->textDocument();
    // Anything that moves the places draws the emoji again, once per frame. A selection needs
    // nothing: the view draws it under the places, and the emoji over it stay as they are.
    if (m_document) {
        connect(m_document, &QTextDocument::contentsChanged, this, &EmojiLayer::relayout);
        if (QAbstractTextDocumentLayout *layout = m_document->documentLayout()) {
            connect(layout, &QAbstractTextDocumentLayout::update, this, &EmojiLayer::relayout);
            connect(layout, &QAbstractTextDocumentLayout::documentSizeChanged, this, &EmojiLayer::relayout);
        }
    }
    for (const char *signal : {SIGNAL(widthChanged()), SIGNAL(leftPaddingChanged()), SIGNAL(topPaddingChanged())})
        connect(view, signal, this, SLOT(relayout()));
}

EmojiLayer *EmojiLayer::of(const QQuickItem *view) {
    if (!view) return nullptr;
    for (QQuickItem *child : view->childItems())
        if (auto *layer = qobject_cast<EmojiLayer *>(child)) return layer;
    return nullptr;
}

void EmojiLayer::show(QQuickItem *view, const QStringList &emoji) {
    EmojiLayer *layer = of(view);
    if (!layer && emoji.isEmpty()) {
        // A text without emoji still copies right if it had some before.
        if (auto *document = view ? view->property("textDocument").value<QQuickTextDocument *>() : nullptr)
            if (document->textDocument()) messagerichtext::attachEmoji(*document->textDocument(), {});
        return;
    }
    if (!layer) layer = new EmojiLayer(view);
    layer->setEmoji(emoji);
}

void EmojiLayer::setEmoji(const QStringList &emoji) {
    if (m_document) messagerichtext::attachEmoji(*m_document, emoji);
    setVisible(!emoji.isEmpty());
    relayout();
}

void EmojiLayer::relayout() { polish(); }

void EmojiLayer::updatePolish() {
    m_drawn.clear();
    if (!m_document || !m_view || !isVisible()) return;
    const double padLeft = m_view->property("leftPadding").toDouble();
    const double padTop = m_view->property("topPadding").toDouble();
    QAbstractTextDocumentLayout *layout = m_document->documentLayout();
    // The sharpest screen's pixels: a window moved to it later shows the same pictures sharp.
    const double pixelRatio = qGuiApp->devicePixelRatio();
    QHash<std::pair<QString, int>, QImage> pictures;  // by emoji and side, for this pass
    QHash<double, double> middles;                    // the middle of an emoji above the baseline, by side
    const QList<messagerichtext::EmojiPlace> places = messagerichtext::emojiPlaces(*m_document);
    QTextBlock block;
    bool plainBlock = false;
    QRectF bounds;
    for (qsizetype first = 0; first < places.size();) {
        const messagerichtext::EmojiPlace &place = places.at(first);
        if (!block.isValid() || place.position >= block.position() + block.length()) {
            block = m_document->findBlock(place.position);
            layout->blockBoundingRect(block);  // lays the block out when it is not yet
            plainBlock = leftToRightOnly(block, *m_document);
        }
        const QTextLayout *text = block.layout();
        const int inBlock = place.position - block.position();
        const QTextLine line = text ? text->lineForTextPosition(inBlock) : QTextLine();
        if (!line.isValid()) {
            ++first;
            continue;
        }
        // Emoji side by side on a line are a run of places of one width: asking the line for the
        // first and the last gives the rest (asking for each costs a walk along the line each time).
        qsizetype last = first;
        while (last + 1 < places.size() && places.at(last + 1).position == places.at(last).position + 2
               && places.at(last + 1).side == place.side
               && places.at(last + 1).position - block.position() < line.textStart() + line.textLength())
            ++last;
        const double firstX = plainBlock && inBlock == line.textStart() ? line.x() : line.cursorToX(inBlock);
        double step = place.side;
        if (last > first && !plainBlock) {
            step = (line.cursorToX(places.at(last).position - block.position()) - firstX) / double(last - first);
            if (std::abs(std::abs(step) - place.side) > 0.5) last = first;  // not a plain run: one at a time
        }
        if (!middles.contains(place.side)) {
            QFont font = m_document->defaultFont();
            font.setPixelSize(std::max(1, qRound(place.side)));
            // Centred on the lower-case letters, as a picture in the middle of the text sits.
            middles.insert(place.side, QFontMetricsF(font).xHeight() / 2);
        }
        const QPointF origin = text->position() + QPointF(padLeft, padTop);
        const double top = origin.y() + line.y() + line.ascent() - middles.value(place.side) - place.side / 2;
        for (qsizetype i = first; i <= last; ++i) {
            const messagerichtext::EmojiPlace &shown = places.at(i);
            // On whole pixels: a picture of the screen's pixels is then copied, not filtered.
            const QRectF rect(std::round(origin.x() + firstX + step * double(i - first)), std::round(top), shown.side, shown.side);
            const std::pair<QString, int> key{shown.emoji, qRound(shown.side)};
            auto picture = pictures.constFind(key);
            if (picture == pictures.constEnd())
                picture = pictures.insert(key, EmojiImageProvider::textPicture(
                                                   EmojiImageProvider::textSourceFor(shown.emoji, key.second, pixelRatio)));
            m_drawn.append({rect, *picture});
            bounds = bounds.united(rect);
        }
        first = last + 1;
    }
    // The layer covers its emoji and no more.
    const QRectF covered = bounds.toAlignedRect();
    setPosition(covered.topLeft());
    setSize(covered.size());
    update();
}

QList<QRectF> EmojiLayer::emojiRects() const {
    QList<QRectF> rects;
    for (const Drawn &drawn : m_drawn) rects.append(drawn.rect);
    return rects;
}

void EmojiLayer::paint(QPainter *painter) {
    const QPointF offset = -position();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    for (const Drawn &drawn : std::as_const(m_drawn)) painter->drawImage(drawn.rect.translated(offset), drawn.picture);
}

} // namespace vintorra
