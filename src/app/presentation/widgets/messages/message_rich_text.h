#pragma once

#include "presentation/widgets/messages/markdown_span_builder.h"

#include <QColor>
#include <QString>
#include <QList>
#include <QStringList>

#include <optional>

class QTextDocument;

namespace vintorra {

// The theme's colours a body is drawn with; mentions keep their fixed accent.
struct MessageTextColors {
    QColor codeBackground;
    QColor inlineCode;
    QColor link;
};

// Spans as the rich text of a Qt Quick text view. Every piece of text is escaped, so nothing a
// message says becomes markup, an image or a link: anchors are written only for links this
// client may open (`messagelinks::openableLink`) and for mentions ("mention:<index>").
namespace messagerichtext {

inline constexpr QLatin1StringView kMentionScheme{"mention:"};
inline constexpr QRgb kMentionColor = 0xFF2BA9B3;

// Sizes of the body's styles for a base (chat) font size.
double fontSizeOf(const MarkdownSpan &span, double baseFontSize);
int weightOf(const MarkdownSpan &span);

// Each emoji is a place in the text as wide as the emoji (two invisible characters, letter-spaced),
// the emoji listed in order in `emoji` (when given); the view draws them over their places
// (`EmojiLayer`). As glyphs of the colour emoji font, every emoji cost well over a millisecond each
// time a body was laid out (Qt scales the font's bitmaps again for each glyph's metrics), and as
// pictures inside the text each was a scene node and a texture of its own, so the software renderer
// worked out the damage of thousands of nodes at every frame: one message of 2,000 emoji held the
// window for seconds, then for several times as long as a text of the same length.
QString toHtml(const QList<MarkdownSpan> &spans, const MessageTextColors &colors, double baseFontSize,
               QStringList *emoji = nullptr);

// The text of spans a plain text view shows exactly as the rich one would (no style, link, mention,
// emoji, or spaces that rich text would fold); none for anything else. A plain view costs a fraction
// of the rich one to build, which counts when a burst brings rows into view many times a second.
std::optional<QString> plainTextOf(const QList<MarkdownSpan> &spans);

// An emoji's place in a document: the position of its first character, its side, the emoji.
struct EmojiPlace {
    int position = 0;
    double side = 0;
    QString emoji;
};

// Tells the document which emoji its places stand for, in order (the list `toHtml` gave).
void attachEmoji(QTextDocument &document, const QStringList &emoji);
// The places of the emoji attached to the document, in order.
QList<EmojiPlace> emojiPlaces(const QTextDocument &document);

// The document's text from `from` to `to` as plain text: each emoji place as its emoji (when the
// first of its two characters is in the range), line and paragraph ends as "\n", non-breaking spaces
// as spaces.
QString plainText(const QTextDocument &document, int from, int to);

// Escapes a text from other people for a rich-text view (line breaks kept).
QString escaped(const QString &text);

} // namespace messagerichtext

} // namespace vintorra
