#pragma once

#include "presentation/widgets/messages/markdown_span_builder.h"

#include <QColor>
#include <QString>
#include <QStringList>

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

// Each emoji is one object character standing for its picture, the emoji listed in order in
// `emoji` (when given); the view turns the characters into the pictures with `showEmojiPictures`.
// As glyphs of the colour emoji font, every emoji cost well over a millisecond each time a body was
// laid out (Qt scales the font's bitmaps again for each glyph's metrics), and pictures written as
// HTML images cost the same again in the rich-text reader, which works over the whole paragraph
// once for each image: one message of 2,000 emoji held the window for seconds on arrival and on
// every reopening.
QString toHtml(const QList<MarkdownSpan> &spans, const MessageTextColors &colors, double baseFontSize,
               QStringList *emoji = nullptr);

// Puts the pictures of `emoji` (of the colour emoji font's advance at their text's size, drawn once
// per emoji and size by the provider, with the pixels of a screen of `pixelRatio`) in place of the
// object characters `toHtml` wrote for them, in order and all in one edit. Characters already
// pictures are left as they are.
void showEmojiPictures(QTextDocument &document, const QStringList &emoji, double pixelRatio = 1);

// The document's text from `from` to `to` as plain text: each emoji picture as its emoji, line and
// paragraph ends as "\n", non-breaking spaces as spaces.
QString plainText(const QTextDocument &document, int from, int to);

// Escapes a text from other people for a rich-text view (line breaks kept).
QString escaped(const QString &text);

} // namespace messagerichtext

} // namespace vintorra
