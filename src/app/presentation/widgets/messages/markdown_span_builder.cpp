/*
 * Turns one message text into segments by running md4c over its UTF-8 bytes, with a single visitor
 * answering the block, span and text callbacks. Text gathers in a buffer that is flushed whenever
 * a block or span opens or closes, so each flushed piece has one style, read from the nesting
 * counters at that moment. Flushed pieces become spans in the inline run or, inside a quote, in
 * the quote run. The runs turn into segments at a code block, at the end of an outermost quote and
 * when the result is collected after the parse.
 */
#include "presentation/widgets/messages/markdown_span_builder.h"

#include "presentation/widgets/messages/message_html_entities.h"

#include <QRegularExpression>

#include <md4c.h>

namespace vintorra {

// Line breaks and list markers are spans with text of their own, so the joined string keeps the
// lines and bullets.
QString MarkdownSegment::plainText() const {
    if (kind == Kind::CodeBlock) return code;
    QString result;
    for (const MarkdownSpan &span : spans) result += span.text;
    return result;
}

bool MarkdownBuildResult::hasBlocks() const {
    return std::any_of(segments.cbegin(), segments.cend(),
                       [](const MarkdownSegment &segment) { return segment.kind != MarkdownSegment::Kind::Inline; });
}

namespace {

// Compiled once and shared by all calls. A match ends before whitespace, angle or square brackets
// and parentheses, so an address written inside parentheses does not take in the closing one.
const QRegularExpression &webAddressPattern() {
    static const QRegularExpression pattern(QStringLiteral("https?://[^\\s<>\\[\\]()]+"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// The parser's text is not null-terminated, so the length, counted in UTF-8 bytes, has to come
// along.
QString textOf(const MD_CHAR *text, MD_SIZE size) { return QString::fromUtf8(text, qsizetype(size)); }

// md4c splits an attribute into typed pieces. For "a&amp;b" (size 7) the offsets are 0, 1, 6, 7,
// and the pieces "a", "&amp;" and "b" give "a&b". A null text, as for a code block without an info
// word, gives an empty string.
QString attributeText(const MD_ATTRIBUTE &attribute) {
    QString result;
    if (attribute.text == nullptr) return result;
    // There is no count of pieces: the last offset equals the size and ends the loop, which is
    // also why reading entry i + 1 stays in range.
    for (int i = 0; attribute.substr_offsets[i] < attribute.size; ++i) {
        const MD_OFFSET begin = attribute.substr_offsets[i];
        const MD_OFFSET end = attribute.substr_offsets[i + 1];
        const QString piece = textOf(attribute.text + begin, end - begin);
        switch (attribute.substr_types[i]) {
        case MD_TEXT_ENTITY: result += decodeCharacterReference(piece); break;
        case MD_TEXT_NULLCHAR: result += QChar(0xFFFD); break;
        default: result += piece; break;
        }
    }
    return result;
}

// The one walk over md4c's events for one text. Consecutive text events (ordinary text, decoded
// references, soft breaks) are gathered into one piece before mentions and addresses are looked
// for, so an address or a mention is never cut where the parser happened to split its text.
class SpanBuildingVisitor {
public:
    explicit SpanBuildingVisitor(const QList<MentionDetail> &details) : m_details(details) { buildMentionPattern(); }

    // Pending text goes first because it lands in the run that then becomes the last segment.
    // After a complete parse the quote run is already empty, since leaving the outermost quote
    // flushed it. The result is moved out, so call this once.
    MarkdownBuildResult finish() {
        flushText();
        flushInlineRun();
        return std::move(m_result);
    }

    // The flush comes before any state changes, so text gathered so far keeps the style and run of
    // the block around it. In a tight list, an item's text is stored before the marker of a nested
    // list. Returning 0 tells md4c to go on; another value would stop the parse.
    int enterBlock(MD_BLOCKTYPE type, void *detail) {
        flushText();
        switch (type) {
        case MD_BLOCK_P: breakCurrentRun(); break;
        case MD_BLOCK_QUOTE:
            // Only the outermost quote starts a run; deeper ones add to it. "> a" followed by ">>
            // b" gives one quote segment: "a", a line break, "b".
            if (m_quoteDepth++ == 0) m_quoteRun.clear();
            break;
        case MD_BLOCK_UL: m_lists.append({false, 0}); break;
        // One below the start, because each item counts up before its number is written: a list
        // starting at 3 holds 2 here and its first marker reads "3. ".
        case MD_BLOCK_OL: m_lists.append({true, int(static_cast<MD_BLOCK_OL_DETAIL *>(detail)->start) - 1}); break;
        case MD_BLOCK_LI: {
            if (m_lists.isEmpty()) break;
            ListLevel &level = m_lists.last();
            ++level.number;
            // Cleared before the break, or an item right after an empty one would stay on that
            // one's marker line.
            m_afterMarker = false;
            breakCurrentRun();
            MarkdownSpan marker;
            marker.kind = MarkdownSpan::Kind::ListMarker;
            marker.text = QString(2 * (m_lists.size() - 1), QLatin1Char(' '))
                          + (level.numbered ? QString::number(level.number) + QStringLiteral(". ") : QStringLiteral("• "));
            currentRun().append(marker);
            // A loose list wraps the item's text in a paragraph; its break must not push the text
            // off the marker's line.
            m_afterMarker = true;
            break;
        }
        case MD_BLOCK_H:
            breakCurrentRun();
            m_heading = int(static_cast<MD_BLOCK_H_DETAIL *>(detail)->level);
            break;
        case MD_BLOCK_CODE: {
            // A quote that holds a code block is shown in order: its text so far, the code, its rest.
            flushQuoteRun();
            flushInlineRun();
            m_inCodeBlock = true;
            m_code.clear();
            const QString lang = attributeText(static_cast<MD_BLOCK_CODE_DETAIL *>(detail)->lang).trimmed();
            m_language = lang.isEmpty() ? std::nullopt : std::optional<QString>(lang);
            break;
        }
        default: break;
        }
        return 0;
    }

    int leaveBlock(MD_BLOCKTYPE type, void *) {
        // Flushed before the state is undone, so the last words of a heading still get its level
        // and those of a quote still go to the quote run.
        flushText();
        switch (type) {
        case MD_BLOCK_QUOTE:
            if (m_quoteDepth > 0 && --m_quoteDepth == 0) {
                // Inside a quote text goes to the quote run, so whatever the inline run holds came
                // before the quote and is put out ahead of it.
                flushInlineRun();
                flushQuoteRun();
            }
            break;
        case MD_BLOCK_UL:
        case MD_BLOCK_OL:
            if (!m_lists.isEmpty()) m_lists.removeLast();
            break;
        case MD_BLOCK_H: m_heading = 0; break;
        case MD_BLOCK_CODE: {
            m_inCodeBlock = false;
            QString code = m_code;
            // Drops only one line break, the one that ends the last line: "a\n" gives "a", while
            // "a\n\n" keeps "a\n". An empty block still makes a segment.
            if (code.endsWith(QLatin1Char('\n'))) code.chop(1);
            MarkdownSegment segment;
            segment.kind = MarkdownSegment::Kind::CodeBlock;
            segment.code = code;
            segment.language = m_language;
            m_result.segments.append(segment);
            m_code.clear();
            break;
        }
        default: break;
        }
        return 0;
    }

    // Styles are counted, not switched, so with bold inside bold the inner end does not turn the
    // outer one off. Flushing before the count changes splits "a **b** c" into plain "a ", bold
    // "b" and plain " c".
    int enterSpan(MD_SPANTYPE type, void *detail) {
        flushText();
        switch (type) {
        case MD_SPAN_EM: ++m_italic; break;
        case MD_SPAN_STRONG: ++m_bold; break;
        case MD_SPAN_DEL: ++m_strike; break;
        case MD_SPAN_CODE: ++m_inlineCode; break;
        case MD_SPAN_A: m_linkTargets.append(attributeText(static_cast<MD_SPAN_A_DETAIL *>(detail)->href)); break;
        case MD_SPAN_IMG: ++m_image; break;
        default: break;
        }
        return 0;
    }

    int leaveSpan(MD_SPANTYPE type, void *) {
        flushText();
        switch (type) {
        case MD_SPAN_EM: --m_italic; break;
        case MD_SPAN_STRONG: --m_bold; break;
        case MD_SPAN_DEL: --m_strike; break;
        case MD_SPAN_CODE: --m_inlineCode; break;
        case MD_SPAN_A:
            if (!m_linkTargets.isEmpty()) m_linkTargets.removeLast();
            break;
        case MD_SPAN_IMG: --m_image; break;
        default: break;
        }
        return 0;
    }

    int text(MD_TEXTTYPE type, const MD_CHAR *text, MD_SIZE size) {
        // md4c reports an image's alternative text as ordinary text between the image's start and
        // end; this drops it.
        if (m_image > 0) return 0;
        // Code is collected raw and never reaches the search for mentions and addresses.
        if (m_inCodeBlock) {
            m_code += textOf(text, size);
            return 0;
        }
        switch (type) {
        case MD_TEXT_ENTITY: m_text += decodeCharacterReference(textOf(text, size)); break;
        case MD_TEXT_NULLCHAR: m_text += QChar(0xFFFD); break;
        case MD_TEXT_SOFTBR: m_text += QLatin1Char('\n'); break;
        // A hard break is a span of its own, so the text before it must be stored first. A soft
        // break above stays a "\n" inside the text.
        case MD_TEXT_BR:
            flushText();
            appendLineBreak(currentRun());
            break;
        default: m_text += textOf(text, size); break;
        }
        return 0;
    }

private:
    // One open list. The number is that of the item written last; bulleted lists count too but do
    // not show it.
    struct ListLevel {
        bool numbered = false;
        int number = 0;
    };

    // Follows the quote depth at the time of the call, which is why the block callbacks flush
    // pending text before changing that depth.
    QList<MarkdownSpan> &currentRun() { return m_quoteDepth > 0 ? m_quoteRun : m_inlineRun; }

    static void appendLineBreak(QList<MarkdownSpan> &run) {
        MarkdownSpan span;
        span.kind = MarkdownSpan::Kind::LineBreak;
        span.text = QStringLiteral("\n");
        run.append(span);
    }

    // A paragraph, item or heading starts on a new line unless it opens its run (or follows its
    // own list marker).
    void breakCurrentRun() {
        if (m_afterMarker) return;
        QList<MarkdownSpan> &run = currentRun();
        if (!run.isEmpty()) appendLineBreak(run);
    }

    // Reads the counters as they stand now; the target and the mention index are left to the
    // caller.
    MarkdownSpan styled(MarkdownSpan::Kind kind, const QString &text) const {
        MarkdownSpan span;
        span.kind = kind;
        span.text = text;
        span.bold = m_bold > 0;
        span.italic = m_italic > 0;
        span.strike = m_strike > 0;
        span.inlineCode = m_inlineCode > 0;
        span.quote = m_quoteDepth > 0;
        span.heading = m_heading;
        return span;
    }

    // Moves the gathered text into the current run. With nothing gathered it returns before
    // touching m_afterMarker, so the flush at the start of an item's paragraph does not undo the
    // marker's effect.
    void flushText() {
        if (m_text.isEmpty()) return;
        const QString text = std::exchange(m_text, QString());
        // Once the item has text, its next paragraph gets a line break again: marker, "a", break,
        // "b".
        m_afterMarker = false;
        // A link whose text changes style becomes several link spans, all with the same target.
        if (!m_linkTargets.isEmpty()) {
            MarkdownSpan span = styled(MarkdownSpan::Kind::Link, text);
            span.target = m_linkTargets.last();
            currentRun().append(span);
            return;
        }
        addTextWithMentionsAndAddresses(text);
    }

    // Builds one pattern from all names. The leading "@" is taken off because the pattern supplies
    // it, and names are escaped so that "dev.team" matches as written. The closing "\w+" catches
    // every other "@word".
    void buildMentionPattern() {
        QStringList alternatives;
        for (const MentionDetail &detail : m_details) {
            const QString name = detail.displayName.startsWith(QLatin1Char('@')) ? detail.displayName.mid(1)
                                                                                   : detail.displayName;
            // A detail without a name has nothing to be found by.
            if (!name.isEmpty()) alternatives.append(QRegularExpression::escape(name));
        }
        if (alternatives.isEmpty()) return;
        // PCRE tries alternatives in order and takes the first that matches, so an earlier detail
        // wins over a longer later one. "\w" stays ASCII.
        m_mentionPattern = QRegularExpression(QStringLiteral("@(") + alternatives.join(QLatin1Char('|'))
                                              + QStringLiteral("|\\w+)"));
    }

    // Gives the index of the first detail whose name, with its "@", equals the whole match, so of
    // two equal names the earlier wins. -1 means the match came from "\w+" alone. The names
    // skipped here are those the pattern leaves out.
    int mentionedDetail(const QString &matched) const {
        for (qsizetype i = 0; i < m_details.size(); ++i) {
            const QString &name = m_details.at(i).displayName;
            if (name.isEmpty() || name == QLatin1StringView("@")) continue;
            const QString withAt = name.startsWith(QLatin1Char('@')) ? name : QLatin1Char('@') + name;
            if (withAt == matched) return int(i);
        }
        return -1;
    }

    void addTextWithMentionsAndAddresses(const QString &text) {
        // An empty pattern counts as valid, hence the second test. It stays empty when no detail
        // has a name, and then "@word" remains ordinary text.
        if (!m_mentionPattern.isValid() || m_mentionPattern.pattern().isEmpty()) {
            addTextWithAddresses(text);
            return;
        }
        // `last` is the end of the part already stored. For "hi @al ok" with a detail "al" the
        // match covers 3 to 6, giving "hi ", the mention "@al" and, from 6 on, " ok".
        qsizetype last = 0;
        auto it = m_mentionPattern.globalMatch(text);
        while (it.hasNext()) {
            const QRegularExpressionMatch match = it.next();
            if (match.capturedStart() > last) addTextWithAddresses(text.mid(last, match.capturedStart() - last));
            const QString matched = match.captured();
            const int detail = mentionedDetail(matched);
            MarkdownSpan span = styled(detail >= 0 ? MarkdownSpan::Kind::Mention : MarkdownSpan::Kind::PlainMention, matched);
            span.mentionIndex = detail;
            currentRun().append(span);
            last = match.capturedEnd();
        }
        if (last < text.size()) addTextWithAddresses(text.mid(last));
    }

    void addTextWithAddresses(const QString &text) {
        qsizetype last = 0;
        auto it = webAddressPattern().globalMatch(text);
        while (it.hasNext()) {
            const QRegularExpressionMatch match = it.next();
            if (match.capturedStart() > last)
                currentRun().append(styled(MarkdownSpan::Kind::Text, text.mid(last, match.capturedStart() - last)));
            MarkdownSpan span = styled(MarkdownSpan::Kind::Link, match.captured());
            span.target = match.captured();
            currentRun().append(span);
            last = match.capturedEnd();
        }
        if (last < text.size()) currentRun().append(styled(MarkdownSpan::Kind::Text, text.mid(last)));
    }

    // An empty run makes no segment. The exchange leaves the run empty, so the next paragraph
    // opens it without a leading line break.
    void flushInlineRun() {
        if (m_inlineRun.isEmpty()) return;
        MarkdownSegment segment;
        segment.spans = std::exchange(m_inlineRun, {});
        m_result.segments.append(segment);
    }

    void flushQuoteRun() {
        if (m_quoteRun.isEmpty()) return;
        MarkdownSegment segment;
        segment.kind = MarkdownSegment::Kind::Quote;
        segment.spans = std::exchange(m_quoteRun, {});
        m_result.segments.append(segment);
    }

    // Held by reference: the caller's list must outlive the visitor, and mentionIndex counts into
    // it.
    const QList<MentionDetail> &m_details;
    QRegularExpression m_mentionPattern{QString()};
    MarkdownBuildResult m_result;
    QList<MarkdownSpan> m_inlineRun;
    QList<MarkdownSpan> m_quoteRun;
    QString m_text;
    QString m_code;
    std::optional<QString> m_language;
    QList<ListLevel> m_lists;
    QStringList m_linkTargets;
    int m_bold = 0;
    int m_italic = 0;
    int m_strike = 0;
    int m_inlineCode = 0;
    int m_image = 0;
    int m_quoteDepth = 0;
    int m_heading = 0;
    bool m_inCodeBlock = false;
    // True from a list marker until the item's first text or the next item.
    bool m_afterMarker = false;
};

} // namespace

MarkdownBuildResult MarkdownSpanBuilder::build(const QString &text, const QList<MentionDetail> &mentionDetails) {
    if (text.isEmpty()) return {};
    // Decoding before the parse lets "&gt; a" act as a quote. The bytes stay in a local because
    // md4c reads them, and hands out pointers into them, during the parse.
    const QByteArray utf8 = decodeMessageHtmlEntities(text).toUtf8();
    SpanBuildingVisitor visitor(mentionDetails);
    MD_PARSER parser{};
    parser.abi_version = 0;
    // Raw HTML is text here: a message can never bring markup of its own into a view.
    parser.flags = MD_FLAG_TABLES | MD_FLAG_STRIKETHROUGH | MD_FLAG_NOHTML;
    // md4c takes plain C function pointers, so these lambdas capture nothing and get the visitor
    // back through the last argument.
    parser.enter_block = [](MD_BLOCKTYPE type, void *detail, void *self) {
        return static_cast<SpanBuildingVisitor *>(self)->enterBlock(type, detail);
    };
    parser.leave_block = [](MD_BLOCKTYPE type, void *detail, void *self) {
        return static_cast<SpanBuildingVisitor *>(self)->leaveBlock(type, detail);
    };
    parser.enter_span = [](MD_SPANTYPE type, void *detail, void *self) {
        return static_cast<SpanBuildingVisitor *>(self)->enterSpan(type, detail);
    };
    parser.leave_span = [](MD_SPANTYPE type, void *detail, void *self) {
        return static_cast<SpanBuildingVisitor *>(self)->leaveSpan(type, detail);
    };
    parser.text = [](MD_TEXTTYPE type, const MD_CHAR *chars, MD_SIZE size, void *self) {
        return static_cast<SpanBuildingVisitor *>(self)->text(type, chars, size);
    };
    md_parse(utf8.constData(), MD_SIZE(utf8.size()), &parser, &visitor);
    return visitor.finish();
}

} // namespace vintorra
