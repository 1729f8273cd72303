#pragma once

#include "domain/entities/mention.h"

#include <QList>
#include <QString>

#include <optional>

namespace vintorra {

// One run of text of a message body with the style it is shown in. The style flags are already
// merged from every enclosing element (bold inside a link inside a heading …).
struct MarkdownSpan {
    enum class Kind {
        Text,          // plain text in the span's style
        LineBreak,     // "\n" between paragraphs, list items, headings and hard breaks
        ListMarker,    // "• ", "3. ", indented two spaces per enclosing list; never styled
        Link,          // a Markdown link or a bare web address: `target` is what a tap opens
        Mention,       // a mention of `mentionIndex` (into the message's mention details)
        PlainMention,  // "@word" that names no detail: bold, nothing to tap
    };

    Kind kind = Kind::Text;
    QString text;
    bool bold = false;
    bool italic = false;
    bool strike = false;
    bool inlineCode = false;
    bool quote = false;
    int heading = 0;  // 1 … 6, 0 outside headings
    QString target;   // Link
    int mentionIndex = -1;

    bool operator==(const MarkdownSpan &) const = default;
};

// One block of a message body: a run of inline text, a code block or a quote.
struct MarkdownSegment {
    enum class Kind { Inline, CodeBlock, Quote };

    Kind kind = Kind::Inline;
    QList<MarkdownSpan> spans;         // Inline and Quote
    QString code;                      // CodeBlock, without its last line break
    std::optional<QString> language;   // CodeBlock: the fence's info word; none without one

    QString plainText() const;         // the spans' texts joined (Inline, Quote) or the code
};

struct MarkdownBuildResult {
    QList<MarkdownSegment> segments;

    bool hasBlocks() const;            // any code block or quote
};

// Turns one message text into the segments the message body lays out, over md4c (GitHub tables
// and strike-through; raw HTML is read as text, never as markup). The text's HTML entities are
// decoded first (`decodeMessageHtmlEntities`); the parser then decodes character references once
// more in ordinary text, but not in code. Mentions are found through the message's mention details
// (the first detail whose name matches at a place wins, even over a longer later one); bare web
// addresses (http and https only) become links; text inside a Markdown link is searched for
// neither. Images contribute nothing.
class MarkdownSpanBuilder {
public:
    static MarkdownBuildResult build(const QString &text, const QList<MentionDetail> &mentionDetails = {});
};

} // namespace vintorra
