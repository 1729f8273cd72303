#include "presentation/widgets/messages/message_rich_text.h"

#include "presentation/utils/emoji_text.h"
#include "presentation/utils/message_links.h"

namespace vintorra::messagerichtext {

namespace {

QString cssColor(const QColor &color) {
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(QString::number(color.alphaF(), 'f', 3));
}

constexpr double kHeadingSizes[] = {24, 20, 16, 14, 14, 14};

// The text escaped, with its emoji in the colour emoji font: the body's own font may draw some of
// them as black symbols, and a sequence split between fonts shows in pieces (see emojitext).
QString escapedWithEmoji(const QString &text) {
    QString html;
    for (const emojitext::Run &run : emojitext::splitRuns(text)) {
        if (!run.emoji) {
            html += escaped(run.text);
            continue;
        }
        html += QStringLiteral("<span style=\"font-family:'%1'\">%2</span>")
                    .arg(emojitext::kEmojiFontFamily, escaped(emojitext::forEmojiFont(run.text)));
    }
    return html;
}

} // namespace

double fontSizeOf(const MarkdownSpan &span, double baseFontSize) {
    if (span.kind == MarkdownSpan::Kind::ListMarker) return baseFontSize;
    if (span.heading >= 1 && span.heading <= 6) return kHeadingSizes[span.heading - 1];
    if (span.inlineCode) return 13;
    if (span.quote) return 14;
    return baseFontSize;
}

int weightOf(const MarkdownSpan &span) {
    if (span.kind == MarkdownSpan::Kind::ListMarker) return 400;
    if (span.bold || span.kind == MarkdownSpan::Kind::Mention || span.kind == MarkdownSpan::Kind::PlainMention) return 700;
    if (span.heading == 1 || span.heading == 2) return 700;
    if (span.heading >= 3) return 600;
    return 400;
}

QString escaped(const QString &text) {
    QString result = text.toHtmlEscaped();
    result.replace(QLatin1Char('\n'), QLatin1StringView("<br/>"));
    return result;
}

QString toHtml(const QList<MarkdownSpan> &spans, const MessageTextColors &colors, double baseFontSize) {
    QString html;
    for (const MarkdownSpan &span : spans) {
        if (span.kind == MarkdownSpan::Kind::LineBreak) {
            html += QLatin1StringView("<br/>");
            continue;
        }
        QStringList style;
        style << QStringLiteral("font-size:%1px").arg(fontSizeOf(span, baseFontSize));
        style << QStringLiteral("font-weight:%1").arg(weightOf(span));
        const bool marker = span.kind == MarkdownSpan::Kind::ListMarker;
        if (!marker && (span.italic || span.quote)) style << QStringLiteral("font-style:italic");
        QString anchor;
        QStringList decorations;
        if (!marker && span.strike) decorations << QStringLiteral("line-through");
        if (!marker && span.inlineCode) {
            style << QStringLiteral("font-family:'SF Mono','Consolas','Courier New',monospace");
            style << QStringLiteral("color:%1").arg(cssColor(colors.inlineCode));
            style << QStringLiteral("background-color:%1").arg(cssColor(colors.codeBackground));
        }
        if (span.kind == MarkdownSpan::Kind::Link) {
            const QUrl url = messagelinks::openableLink(span.target);
            if (!url.isEmpty()) {
                anchor = url.toString(QUrl::FullyEncoded);
                style << QStringLiteral("color:%1").arg(cssColor(colors.link));
                decorations << QStringLiteral("underline");
            }
        } else if (span.kind == MarkdownSpan::Kind::Mention) {
            const QColor accent = QColor::fromRgba(kMentionColor);
            QColor tint = accent;
            tint.setAlphaF(0.1f);
            style << QStringLiteral("color:%1").arg(cssColor(accent));
            style << QStringLiteral("background-color:%1").arg(cssColor(tint));
            anchor = kMentionScheme + QString::number(span.mentionIndex);
        }
        style << QStringLiteral("text-decoration:%1").arg(decorations.isEmpty() ? QStringLiteral("none")
                                                                                : decorations.join(QLatin1Char(' ')));
        const QString text = escapedWithEmoji(span.text);
        const QString body = QStringLiteral("<span style=\"%1\">%2</span>").arg(style.join(QLatin1Char(';')), text);
        if (anchor.isEmpty()) {
            html += body;
        } else {
            html += QStringLiteral("<a href=\"%1\" style=\"%2\">%3</a>")
                        .arg(anchor.toHtmlEscaped(), style.join(QLatin1Char(';')), text);
        }
    }
    return html;
}

} // namespace vintorra::messagerichtext
