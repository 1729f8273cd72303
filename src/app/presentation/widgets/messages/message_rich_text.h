#pragma once

#include "presentation/widgets/messages/markdown_span_builder.h"

#include <QColor>
#include <QString>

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

QString toHtml(const QList<MarkdownSpan> &spans, const MessageTextColors &colors, double baseFontSize);

// Escapes a text from other people for a rich-text view (line breaks kept).
QString escaped(const QString &text);

} // namespace messagerichtext

} // namespace vintorra
