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
//
// "image://emojitext/<pixels>/<code points>" (a second provider, `kTextProviderId`) is the same emoji
// drawn to fill a square of `pixels` as the font fills a line, for the emoji inside a message body:
// there too a colour glyph costs far more to lay out than a picture of a known size. A body's
// `EmojiLayer` takes them at once on the UI thread (`textPicture`), drawn once per emoji and size
// and kept.
class EmojiImageProvider final : public QQuickImageProvider {
public:
    static constexpr const char *kProviderId = "emoji";
    static constexpr const char *kTextProviderId = "emojitext";
    // The side of the square when the Image asks for no size.
    static constexpr int kDefaultSide = 48;
    // Longer sequences than any emoji are refused.
    static constexpr int kMaxCodePoints = 16;

    // The pickers' provider draws off the UI thread, the text one (`inText`) on it.
    explicit EmojiImageProvider(bool inText = false);
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

    // The side of an emoji inside text, by the text's pixel size: the colour emoji font's advance.
    static int textSide(double pixelSize);

    // The picture address of an emoji; empty for an empty text.
    static QString sourceFor(const QString &emoji);
    // The address of the emoji as drawn inside text in a square of `side` pixels on a screen of
    // `pixelRatio` device pixels to one: the picture holds the screen's pixels and no more, so the
    // view draws it unscaled (a picture scaled down as it is drawn costs several times a glyph on the
    // software renderer, once for every emoji of every frame). And the emoji such an address names
    // (empty for any other address).
    static QString textSourceFor(const QString &emoji, int side, double pixelRatio = 1);
    static QString emojiOfTextSource(const QString &source);
    // The picture a text address names, drawn once and kept; null for any other address.
    static QImage textPicture(const QString &source);
    // The id of an emoji: its code points ("2764-fe0f-200d-1f525").
    static QString idOf(const QString &emoji);
    // The emoji an id stands for; empty for an id that is not one of ours.
    static QString emojiOf(const QString &id);
    // The emoji drawn centred in a transparent square `side` pixels wide, the glyph `glyphShare` of
    // the side high (three quarters for a picker's cell).
    static QImage draw(const QString &emoji, int side, double glyphShare = 0.75);
};

} // namespace vintorra
