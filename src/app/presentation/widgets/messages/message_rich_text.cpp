#include "presentation/widgets/messages/message_rich_text.h"

#include "presentation/utils/emoji_text.h"
#include "presentation/utils/message_links.h"
#include "presentation/widgets/emoji/emoji_image_provider.h"

#include <QSet>
#include <QTextBlock>
#include <QUrl>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>

#include <algorithm>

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

constexpr QChar kObjectCharacter{0xFFFC};

// The text escaped, each emoji one object character, listed in `emoji`. An object character of the
// text itself goes: it would take an emoji's place.
QString escapedWithEmoji(const QString &text, QStringList &emoji) {
    QString html;
    for (const emojitext::Run &run : emojitext::splitRuns(text)) {
        if (run.emoji) {
            emoji.append(run.text);
            html += kObjectCharacter;
        } else {
            html += escaped(QString(run.text).remove(kObjectCharacter));
        }
    }
    return html;
}

// The emoji a picture of the document stands for; empty for anything else.
QString emojiOfPicture(const QTextFormat &format) {
    if (!format.isImageFormat()) return {};
    return EmojiImageProvider::emojiOfTextSource(format.toImageFormat().name());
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

QString toHtml(const QList<MarkdownSpan> &spans, const MessageTextColors &colors, double baseFontSize, QStringList *emoji) {
    QString html;
    QStringList shown;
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
        const QString text = escapedWithEmoji(span.text, shown);
        const QString body = QStringLiteral("<span style=\"%1\">%2</span>").arg(style.join(QLatin1Char(';')), text);
        if (anchor.isEmpty()) {
            html += body;
        } else {
            html += QStringLiteral("<a href=\"%1\" style=\"%2\">%3</a>")
                        .arg(anchor.toHtmlEscaped(), style.join(QLatin1Char(';')), text);
        }
    }
    if (emoji) *emoji = shown;
    if (shown.isEmpty()) return html;
    // The same text with other emoji is another text: a view shown the one must take the other anew.
    QStringList ids;
    for (const QString &e : std::as_const(shown)) ids.append(EmojiImageProvider::idOf(e));
    return QStringLiteral("<!--%1-->").arg(ids.join(QLatin1Char(' '))) + html;
}

void showEmojiPictures(QTextDocument &document, const QStringList &emoji, double pixelRatio) {
    struct Placeholder {
        int position;
        QString emoji;
        QTextCharFormat format;
    };
    // The object characters in order stand for the emoji in order; those already pictures count too.
    QList<Placeholder> placeholders;
    qsizetype next = 0;
    for (QTextBlock block = document.begin(); block.isValid() && next < emoji.size(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd() && next < emoji.size(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QString text = fragment.text();
            const bool picture = fragment.charFormat().isImageFormat();
            for (int i = 0; i < text.size() && next < emoji.size(); ++i) {
                if (text.at(i) != kObjectCharacter) continue;
                if (!picture) placeholders.append({fragment.position() + i, emoji.at(next), fragment.charFormat()});
                ++next;
            }
        }
    }
    if (placeholders.isEmpty()) return;
    const double defaultSize = document.defaultFont().pixelSize() > 0 ? document.defaultFont().pixelSize()
                                                                       : document.defaultFont().pointSizeF() * 4 / 3;
    // One edit: the view lays the text out once, after the last picture is in.
    QSet<QString> handed;
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    for (const Placeholder &p : std::as_const(placeholders)) {
        QTextImageFormat picture;
        picture.merge(p.format);
        const int pixelSize = p.format.font().pixelSize();
        const int side = EmojiImageProvider::textSide(pixelSize > 0 ? pixelSize : defaultSize);
        const QString source = EmojiImageProvider::textSourceFor(p.emoji, side, pixelRatio);
        if (!handed.contains(source)) {
            handed.insert(source);
            document.addResource(QTextDocument::ImageResource, QUrl(source), EmojiImageProvider::textPicture(source));
        }
        picture.setName(source);
        picture.setWidth(side);
        picture.setHeight(side);
        picture.setVerticalAlignment(QTextCharFormat::AlignMiddle);
        cursor.setPosition(p.position);
        cursor.setPosition(p.position + 1, QTextCursor::KeepAnchor);
        cursor.insertImage(picture);
    }
    cursor.endEditBlock();
}

QString plainText(const QTextDocument &document, int from, int to) {
    QString out;
    if (to <= from) return out;
    for (QTextBlock block = document.findBlock(from); block.isValid() && block.position() < to; block = block.next()) {
        // A paragraph's end counts as one character of the document.
        if (block.position() > from) out += QLatin1Char('\n');
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const int start = std::max(from, fragment.position());
            const int end = std::min(to, fragment.position() + fragment.length());
            if (start >= end) continue;
            const QString emoji = emojiOfPicture(fragment.charFormat());
            const QString text = fragment.text();
            for (const QChar c : QStringView(text).mid(start - fragment.position(), end - start)) {
                if (c == kObjectCharacter && !emoji.isEmpty()) out += emoji;
                else if (c == QChar::LineSeparator || c == QChar::ParagraphSeparator) out += QLatin1Char('\n');
                else if (c == QChar::Nbsp) out += QLatin1Char(' ');
                else out += c;
            }
        }
    }
    return out;
}

} // namespace vintorra::messagerichtext
