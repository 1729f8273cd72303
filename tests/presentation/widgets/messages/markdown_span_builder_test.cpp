/*
 * Checks how message text travels from raw Markdown to HTML: entities are decoded, the builder
 * splits the text into segments of styled spans, and spans are turned into markup with sizes and
 * weights. Builder tests mostly flatten a result into short strings through the describe()
 * helpers, so a whole structure can be compared in one line. Two further groups test the ends of
 * that path: which addresses may be opened or fetched, and that nothing written in a message turns
 * into markup of its own.
 */
#include "presentation/utils/message_links.h"
#include "presentation/widgets/messages/markdown_span_builder.h"
#include "presentation/widgets/messages/message_html_entities.h"
#include "presentation/widgets/messages/message_rich_text.h"

#include <gtest/gtest.h>

using namespace vintorra;
using SpanKind = MarkdownSpan::Kind;
using SegmentKind = MarkdownSegment::Kind;

namespace {

// A compact picture of a build: one line per segment, spans as text with marks for what they are.
// "[b]" bold, "[i]" italic, "[s]" struck, "[c]" inline code, "[q]" quote, "[h2]" heading,
// "<link→target>", "{@mention#index}", "{@plain}", "/" a line break, "|marker|".
QString describe(const MarkdownSpan &span) {
    // Kinds other than Text return at once, so their style flags never reach the string. A test
    // that cares about the weight of a link or a marker has to look at the span itself.
    switch (span.kind) {
    case SpanKind::LineBreak: return "/";
    case SpanKind::ListMarker: return "|" + span.text + "|";
    case SpanKind::Link: return "<" + span.text + "→" + span.target + ">";
    case SpanKind::Mention: return "{" + span.text + "#" + QString::number(span.mentionIndex) + "}";
    case SpanKind::PlainMention: return "{" + span.text + "}";
    case SpanKind::Text: break;
    }
    // Marks are added in a fixed order, whatever the nesting in the source: text both bold and
    // italic reads "[b][i]both". They are repeated for each span and have no closing form.
    QString marks;
    if (span.bold) marks += "[b]";
    if (span.italic) marks += "[i]";
    if (span.strike) marks += "[s]";
    if (span.inlineCode) marks += "[c]";
    if (span.quote) marks += "[q]";
    if (span.heading) marks += "[h" + QString::number(span.heading) + "]";
    return marks + span.text;
}

// Gives one string per segment, so the length of the list also tells how the text was split. A
// code block has no spans to walk and is printed from its code; a missing language reads "none",
// which keeps it apart from an empty one.
QStringList describe(const MarkdownBuildResult &result) {
    QStringList lines;
    for (const MarkdownSegment &segment : result.segments) {
        if (segment.kind == SegmentKind::CodeBlock) {
            lines << "code(" + segment.language.value_or("none") + "):" + segment.code;
            continue;
        }
        QString line = segment.kind == SegmentKind::Quote ? "quote:" : "inline:";
        for (const MarkdownSpan &span : segment.spans) line += describe(span);
        lines << line;
    }
    return lines;
}

// The name is stored as given, so callers include the at-sign. Other members keep their defaults.
MentionDetail mentionDetail(const QString &name, const QString &id) {
    MentionDetail d;
    d.targetId = id;
    d.displayName = name;
    return d;
}

} // namespace

TEST(MessageHtmlEntities, EachStepRunsOnceInItsOrder) {
    struct Case {
        QString text;
        QString decoded;
    };
    // Traced: "&amp;lt;" holds no "&lt;" when that step runs, then becomes "&lt;" and is left so.
    // Entities outside the known few, such as "&copy;", and a lone ampersand pass through
    // unchanged.
    const Case cases[] = {
        {"plain text, no ampersand", "plain text, no ampersand"},
        {"a &lt;b&gt; &amp; c", "a <b> & c"},
        // "&amp;" is decoded after "&lt;", so the "&lt;" it makes stays.
        {"&amp;lt;", "&lt;"},
        // … but the quote steps run after it, so "&amp;quot;" ends as a quote.
        {"&amp;quot;", "\""},
        {"&#34;&#x22;&#X22;&quot;", "\"\"\"\""},
        {"&#39;&#039;&#x27;&#X27;&apos;", "'''''"},
        {"&copy; &unknown; & alone", "&copy; &unknown; & alone"},
    };
    for (const auto &c : cases) EXPECT_EQ(decodeMessageHtmlEntities(c.text), c.decoded) << c.text.toStdString();
}

TEST(MarkdownSpanBuilder, BlocksBecomeSegmentsInTextOrder) {
    struct Case {
        const char *name;
        QString text;
        QStringList expected;
    };
    // Breaks stand between blocks only, so no line begins or ends with "/". The newline before a
    // closing fence is not part of the code. Markers of an inner list carry two spaces of indent,
    // and a code block inside a quote splits it into two quote segments around the code.
    const Case cases[] = {
        {"empty", "", {}},
        {"two paragraphs, one break between", "one\n\ntwo", {"inline:one/two"}},
        {"soft break stays in the text", "one\ntwo", {"inline:one\ntwo"}},
        {"hard break by two spaces", "one  \ntwo", {"inline:one/two"}},
        {"hard break by backslash", "one\\\ntwo", {"inline:one/two"}},
        {"styles nest", "**bold _both_** ~~gone~~ `x`", {"inline:[b]bold [b][i]both [s]gone [c]x"}},
        {"headings, each on its own line", "# One\n### Three\ntext",
         {"inline:[h1]One/[h3]Three/text"}},
        {"bullets", "- a\n- b", {"inline:|• |a/|• |b"}},
        {"numbered from its start", "3. c\n4. d\n5. e", {"inline:|3. |c/|4. |d/|5. |e"}},
        {"loose list keeps the text on the marker's line", "- a\n\n- b", {"inline:|• |a/|• |b"}},
        {"inner numbered list restarts; outer bullets go on", "- a\n  1. x\n  2. y\n- b",
         {"inline:|• |a/|  1. |x/|  2. |y/|• |b"}},
        {"marker inside bold text is not bold", "- **a**", {"inline:|• |[b]a"}},
        {"fenced code with its language", "```sql\nx\n```", {"code(sql):x"}},
        {"fence without language", "```\nx\ny\n```", {"code(none):x\ny"}},
        {"text, code, text", "before\n\n```\nc\n```\n\nafter", {"inline:before", "code(none):c", "inline:after"}},
        {"quote", "> said\n> more\n\nreply", {"quote:[q]said\nmore", "inline:reply"}},
        {"two quote paragraphs", "> a\n>\n> b", {"quote:[q]a/[q]b"}},
        {"nested quote stays one quote", "> a\n>> b\n>\n> c", {"quote:[q]a/[q]b/[q]c"}},
        {"code inside a quote keeps its place", "> a\n> ```\n> c\n> ```\n> b",
         {"quote:[q]a", "code(none):c", "quote:[q]b"}},
        {"image gives nothing", "see ![alt text](http://x/y.png) here", {"inline:see  here"}},
        {"table cells run together", "| a | b |\n|---|---|\n| c | d |", {"inline:abcd"}},
        {"raw HTML is text", "<b>hi</b><img src=x>", {"inline:<b>hi</b><img src=x>"}},
    };
    for (const auto &c : cases) {
        // The lists are compared whole, so an extra empty segment, for example after a trailing
        // code block, would fail too.
        EXPECT_EQ(describe(MarkdownSpanBuilder::build(c.text)), c.expected) << c.name;
    }
}

TEST(MarkdownSpanBuilder, EntitiesDecodeTwiceOutsideCodeAndOnceInside) {
    struct Case {
        QString text;
        QString plain;
    };
    // Text is decoded by two parties in turn, first the message decoder and then the Markdown
    // parser. "&copy;" is unknown to the first and is resolved by the second; "&notanentity;" is
    // unknown to both and stays as written.
    const Case cases[] = {
        // The message decoder makes "&lt;" of "&amp;lt;"; the parser decodes it once more in text…
        {"a &amp;lt; b", "a < b"},
        // … but not in inline code or a code block.
        {"`&amp;lt;`", "&lt;"},
        {"```\n&amp;lt;\n```", "&lt;"},
        {"&copy; &#169; &#xA9;", "© © ©"},
        {"&notanentity;", "&notanentity;"},
    };
    for (const auto &c : cases) {
        const MarkdownBuildResult result = MarkdownSpanBuilder::build(c.text);
        // Must be an ASSERT: first() on an empty list is undefined, so the test has to stop before
        // the next line.
        ASSERT_EQ(result.segments.size(), 1) << c.text.toStdString();
        EXPECT_EQ(result.segments.first().plainText(), c.plain) << c.text.toStdString();
    }
}

TEST(MarkdownSpanBuilder, MentionsAndAddresses) {
    // The order matters, since the number after "#" in the expected text is a position in this
    // list. "@Ann" stands before the longer "@Anna" on purpose, and the entry with an empty name
    // must match nothing, although an empty string could be found at every position.
    const QList<MentionDetail> details = {mentionDetail("@Ann", "u1"), mentionDetail("@Anna", "u2"), mentionDetail("@Пётр", "u3"),
                                          mentionDetail("", "u4"), mentionDetail("@Bob Lee", "u5")};
    struct Case {
        const char *name;
        QString text;
        QList<MentionDetail> details;
        QString expected;
    };
    // In the inline code case the mention and the address become spans of their own, and only the
    // space between them is left as code, hence the lone "[c] ". An address runs on over
    // punctuation such as "." and "," but stops before ")".
    const Case cases[] = {
        {"a mention by its detail", "hi @Bob Lee!", details, "inline:hi {@Bob Lee#4}!"},
        // The first detail wins even though the later one is longer: the last letter stays text.
        {"first wins over longer", "@Anna here", details, "inline:{@Ann#0}a here"},
        {"non-ASCII name only through its detail", "@Пётр и @Павел", details, "inline:{@Пётр#2} и @Павел"},
        {"unknown word is a plain bold mention", "@carol", details, "inline:{@carol}"},
        {"without details an at-sign is text", "@carol", {}, "inline:@carol"},
        {"address ends before )", "(see http://a.b/c)", {}, "inline:(see <http://a.b/c→http://a.b/c>)"},
        {"a trailing . and , belong to the address", "go http://a.b/c. now https://x.y/z, ok", {},
         "inline:go <http://a.b/c.→http://a.b/c.> now <https://x.y/z,→https://x.y/z,> ok"},
        {"only http and https are bare addresses", "ftp://a.b www.c.d mailto:e@f.g javascript:alert(1)", {},
         "inline:ftp://a.b www.c.d mailto:e@f.g javascript:alert(1)"},
        {"case does not matter", "HTTPS://A.B", {}, "inline:<HTTPS://A.B→HTTPS://A.B>"},
        {"inline code is still searched", "`@Ann http://a.b`", details,
         "inline:{@Ann#0}[c] <http://a.b→http://a.b>"},
        {"link text is not searched", "[@Ann http://x.y](https://t.example/p)", details,
         "inline:<@Ann http://x.y→https://t.example/p>"},
        {"an address is not cut at an entity", "http://a.b/?x=1&amp;y=2", {}, "inline:<http://a.b/?x=1&y=2→http://a.b/?x=1&y=2>"},
    };
    for (const auto &c : cases) {
        // Segments are joined with a newline, so a text that fell into more than one segment
        // cannot equal the expected line.
        QStringList got = describe(MarkdownSpanBuilder::build(c.text, c.details));
        EXPECT_EQ(got.join("\n"), c.expected) << c.name;
    }
}

// Reads the span directly, because describe() prints no style marks for links.
TEST(MarkdownSpanBuilder, LinkInsideBoldKeepsTheWeight) {
    const MarkdownBuildResult result = MarkdownSpanBuilder::build("**[x](https://e.example)**");
    ASSERT_EQ(result.segments.size(), 1);
    // A reference into the local result, which has to stay alive for as long as the span is read.
    const MarkdownSpan &link = result.segments.first().spans.first();
    EXPECT_EQ(link.kind, SpanKind::Link);
    EXPECT_TRUE(link.bold);
    EXPECT_EQ(link.target, "https://e.example");
}

TEST(MessageLinks, OnlyWebAndMailOpen) {
    struct Case {
        QString target;
        bool opens;
    };
    const Case cases[] = {
        {"https://example.com/a?b=c", true},
        {"HTTP://example.com", true},
        {"mailto:someone@example.com", true},
        {"http://", false},
        {"mailto:", false},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"quorvalin://invite/abc", false},
        {"ftp://example.com/x", false},
        {"relative/path", false},
        {"", false},
        {"http://exa mple.com", false},
    };
    for (const auto &c : cases) EXPECT_EQ(messagelinks::isOpenableLink(c.target), c.opens) << c.target.toStdString();

    // Media addresses go through a check of their own. It refuses local files and also data
    // addresses, which carry their content inline.
    EXPECT_TRUE(messagelinks::isFetchableMediaUrl("https://cdn.example/a.png"));
    EXPECT_FALSE(messagelinks::isFetchableMediaUrl("file:///home/u/a.png"));
    EXPECT_FALSE(messagelinks::isFetchableMediaUrl("data:image/png;base64,AAAA"));
}

TEST(MessageRichText, NothingAMessageSaysBecomesMarkup) {
    const MessageTextColors colors{QColor("#eeeeee"), QColor("#c7254e"), QColor("#2ba9b3")};
    // The spans belong to a temporary build result. It lives until the end of the full expression,
    // so they remain valid while toHtml() runs. The text mixes raw tags, a refused link and a
    // permitted one in a single paragraph, which is why the first segment holds everything.
    const QString html = messagerichtext::toHtml(
        MarkdownSpanBuilder::build("<img src=x onerror=y> [a](javascript:alert(1)) [b](https://ok.example/?q=\"x\") "
                                   "<a href=\"https://evil.example\">c</a>")
            .segments.first()
            .spans,
        colors, 14);
    EXPECT_FALSE(html.contains("<img")) << html.toStdString();
    // The refused target must be missing from the output altogether, not merely lose its anchor;
    // only the link's label is kept.
    EXPECT_FALSE(html.contains("javascript:"));
    // Written HTML shows as its text, never as an anchor of its own.
    EXPECT_TRUE(html.contains("&lt;a href=&quot;"));
    // Together with the check for "<img" above, this shows that the tag was escaped rather than
    // dropped, so the reader still sees what was written.
    EXPECT_TRUE(html.contains("&lt;img src=x onerror=y&gt;"));
    // The permitted link is an anchor, its quote encoded.
    EXPECT_TRUE(html.contains("<a href=\"https://ok.example/?q=%22x%22\"")) << html.toStdString();
    // The refused link is plain text.
    EXPECT_TRUE(html.contains(">a</span>"));
}

TEST(MessageRichText, SizesFollowTheStyles) {
    struct Case {
        MarkdownSpan span;
        double base;
        double size;
        int weight;
    };
    // A default span is ordinary text with no marks, and the others set just the members they are
    // about.
    MarkdownSpan plain;
    MarkdownSpan h1;
    h1.heading = 1;
    MarkdownSpan h3;
    h3.heading = 3;
    MarkdownSpan code;
    code.inlineCode = true;
    MarkdownSpan quote;
    quote.quote = true;
    MarkdownSpan marker;
    marker.kind = SpanKind::ListMarker;
    // Set on purpose: a marker ignores the bold flag, so its expected weight is 400 and not that
    // of bold text.
    marker.bold = true;
    // Plain text and markers take the base size as it is, so 14 gives 14 and 18 gives 18. At a
    // base of 18 the rest get sizes of their own: 24 and 16 for the two headings, 13 for code and
    // 14 for a quote. Headings also differ in weight, 700 against 600.
    const Case cases[] = {
        {plain, 14, 14, 400}, {plain, 18, 18, 400}, {h1, 18, 24, 700}, {h3, 18, 16, 600},
        {code, 18, 13, 400},  {quote, 18, 14, 400}, {marker, 16, 16, 400},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(messagerichtext::fontSizeOf(c.span, c.base), c.size);
        EXPECT_EQ(messagerichtext::weightOf(c.span), c.weight);
    }
}
