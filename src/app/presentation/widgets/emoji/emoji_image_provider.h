#pragma once

#include <QQuickImageProvider>
#include <QString>

namespace vintorra {

// Serves "image://emoji/<code points>" to the emoji pickers' cells: the emoji drawn in the colour
// emoji font into a square of the requested size, off the UI thread. Drawn as text in the window,
// every colour glyph of a freshly opened grid was scaled and uploaded while the frame was prepared,
// which held the whole window for seconds before the sheet first showed. The id is the emoji's code
// points in lower-case hexadecimal joined by "-" ("1f600", "2764-fe0f-200d-1f525"), so no character
// of the emoji is read as part of the address.
class EmojiImageProvider final : public QQuickImageProvider {
public:
    static constexpr const char *kProviderId = "emoji";
    // The side of the square when the Image asks for no size.
    static constexpr int kDefaultSide = 48;
    // Longer sequences than any emoji are refused.
    static constexpr int kMaxCodePoints = 16;

    EmojiImageProvider();
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

    // The picture address of an emoji; empty for an empty text.
    static QString sourceFor(const QString &emoji);
    // The emoji an id stands for; empty for an id that is not one of ours.
    static QString emojiOf(const QString &id);
    // The emoji drawn centred in a transparent square `side` pixels wide, the glyph three quarters
    // of the side high.
    static QImage draw(const QString &emoji, int side);
};

} // namespace vintorra
