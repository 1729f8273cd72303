#include "presentation/widgets/messages/message_rich_text.h"

#include "presentation/utils/emoji_text.h"
#include "presentation/utils/message_links.h"
#include "presentation/widgets/emoji/emoji_image_provider.h"

#include <QTextBlock>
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
// An emoji's place in the text: a zero-width no-break space and a zero-width space, spaced apart to
// the emoji's width. Both are invisible in every font and shaped like plain text; the pair lets a
// line break after each emoji but never inside one (a run of zero-width spaces alone breaks nowhere).
constexpr QChar kPlaceStart{0xFEFF};
constexpr QChar kPlaceEnd{0x200B};
// The dynamic property of a document holding the emoji its places stand for, in order.
constexpr const char *kEmojiProperty = "vintorraShownEmoji";

// The text escaped, each emoji a place of its size (`side`), listed in `emoji`. Emoji side by side
// share one span, so the document holds one fragment for a run of them. An object character of the
// text itself goes: it draws nothing.
QString escapedWithEmoji(const QString &text, double side, QStringList &emoji) {
    QString html;
    QString places;
    const auto flushPlaces = [&] {
        if (places.isEmpty()) return;
        // Half the side after each of the two characters; the size gives the line the emoji's height.
        html += QStringLiteral("<span style=\"font-size:%1px;letter-spacing:%2px\">%3</span>")
                    .arg(QString::number(side), QString::number(side / 2), places);
        places.clear();
    };
    for (const emojitext::Run &run : emojitext::splitRuns(text)) {
        if (run.emoji) {
            emoji.append(run.text);
            places += kPlaceStart;
            places += kPlaceEnd;
        } else {
            flushPlaces();
            html += escaped(QString(run.text).remove(kObjectCharacter));
        }
    }
    flushPlaces();
    return html;
}

// Whether a fragment's format is that of emoji places: nothing else in a body is letter-spaced.
bool isPlaceFormat(const QTextCharFormat &format) {
    return format.fontLetterSpacingType() == QFont::AbsoluteSpacing && format.fontLetterSpacing() > 0;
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
        const QString text = escapedWithEmoji(span.text, EmojiImageProvider::textSide(fontSizeOf(span, baseFontSize)), shown);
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

std::optional<QString> plainTextOf(const QList<MarkdownSpan> &spans) {
    QString text;
    for (const MarkdownSpan &span : spans) {
        if (span.kind == MarkdownSpan::Kind::LineBreak) {
            text += QLatin1Char('\n');
            continue;
        }
        if (span.kind != MarkdownSpan::Kind::Text || span.bold || span.italic || span.strike || span.inlineCode || span.quote
            || span.heading != 0)
            return std::nullopt;
        text += span.text;
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Rich text folds runs of white space and drops it at a line's ends; an object character
        // would stand for a picture.
        if (c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == kObjectCharacter || c == QChar(0x2028) || c == QChar(0x2029))
            return std::nullopt;
        if (c == QLatin1Char(' ')) {
            const bool atLineStart = i == 0 || text.at(i - 1) == QLatin1Char('\n');
            const bool atLineEnd = i + 1 == text.size() || text.at(i + 1) == QLatin1Char('\n') || text.at(i + 1) == QLatin1Char(' ');
            if (atLineStart || atLineEnd) return std::nullopt;
        }
    }
    for (const emojitext::Run &run : emojitext::splitRuns(text))
        if (run.emoji) return std::nullopt;
    return text;
}

void attachEmoji(QTextDocument &document, const QStringList &emoji) { document.setProperty(kEmojiProperty, emoji); }

QList<EmojiPlace> emojiPlaces(const QTextDocument &document) {
    QList<EmojiPlace> places;
    const QStringList emoji = document.property(kEmojiProperty).toStringList();
    for (QTextBlock block = document.begin(); block.isValid() && places.size() < emoji.size(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd() && places.size() < emoji.size(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (!isPlaceFormat(format)) continue;
            const QString text = fragment.text();
            for (int i = 0; i < text.size() && places.size() < emoji.size(); ++i) {
                if (text.at(i) != kPlaceStart) continue;
                places.append({fragment.position() + i, format.fontLetterSpacing() * 2, emoji.at(places.size())});
            }
        }
    }
    return places;
}

QString plainText(const QTextDocument &document, int from, int to) {
    QString out;
    if (to <= from) return out;
    const QStringList emoji = document.property(kEmojiProperty).toStringList();
    qsizetype met = 0;  // the places before this point, which stand for the emoji in order
    for (QTextBlock block = document.begin(); block.isValid() && block.position() < to; block = block.next()) {
        const bool inside = block.position() + block.length() > from;
        // A paragraph's end counts as one character of the document.
        if (inside && block.position() > from) out += QLatin1Char('\n');
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const bool places = isPlaceFormat(fragment.charFormat());
            if (!places && (!inside || fragment.position() + fragment.length() <= from)) continue;
            const QString text = fragment.text();
            for (int i = 0; i < text.size(); ++i) {
                const int at = fragment.position() + i;
                if (at >= to) break;
                const QChar c = text.at(i);
                if (places && (c == kPlaceStart || c == kPlaceEnd)) {
                    // An emoji is copied when the first half of its place is selected.
                    if (c == kPlaceStart) {
                        if (at >= from && met < emoji.size()) out += emoji.at(met);
                        ++met;
                    }
                    continue;
                }
                if (at < from) continue;
                if (c == QChar::LineSeparator || c == QChar::ParagraphSeparator) out += QLatin1Char('\n');
                else if (c == QChar::Nbsp) out += QLatin1Char(' ');
                else out += c;
            }
        }
    }
    return out;
}

} // namespace vintorra::messagerichtext
