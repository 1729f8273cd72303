#pragma once

#include <QImage>
#include <QList>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QRectF>
#include <QStringList>

class QTextDocument;

namespace vintorra {

// The emoji of a body's text view, drawn over the places `messagerichtext::toHtml` left for them:
// one item painting every emoji of the view at once. The text lays out and draws the places as the
// plain characters they are; an emoji inside the text as a picture or a colour glyph was a scene node
// each, or a glyph whose metrics Qt scales again at every layout, and cost several times the text
// around it. Sized to the emoji it draws, so a long text with one emoji paints a small picture.
class EmojiLayer final : public QQuickPaintedItem {
    Q_OBJECT
public:
    // Shows `emoji` over the places of the text view `view` (a TextEdit), making its layer when the
    // view has none yet; a view without emoji keeps no layer drawing.
    static void show(QQuickItem *view, const QStringList &emoji);
    // The layer of a view; null when it has none.
    static EmojiLayer *of(const QQuickItem *view);

    // Where each emoji is drawn, in the view's coordinates, in order.
    QList<QRectF> emojiRects() const;

    void paint(QPainter *painter) override;

protected:
    void updatePolish() override;

private Q_SLOTS:
    void relayout();

private:
    explicit EmojiLayer(QQuickItem *view);
    void setEmoji(const QStringList &emoji);

    struct Drawn {
        QRectF rect;  // in the view's coordinates
        QImage picture;
    };
    QPointer<QQuickItem> m_view;
    QPointer<QTextDocument> m_document;
    QList<Drawn> m_drawn;
};

} // namespace vintorra
