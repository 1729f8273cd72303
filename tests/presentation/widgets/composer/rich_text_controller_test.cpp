/*
 * Checks the rich text controller, which keeps plain text beside one format mask per code unit,
 * and the helpers that write Markdown syntax into that text. Most tests build a state with
 * setFormatted(), make one edit through setValue() or toggleFormat(), and compare the masks
 * through masksOf() or the exported Markdown. The edits depend on the caret, which setFormatted()
 * leaves at the end of the text. The later tests cover the pure functions on TextValue, the
 * actions that apply them to a controller, and the per-character decoration of lines.
 */
#include "presentation/widgets/composer/message_input_formatting.h"
#include "presentation/widgets/composer/rich_text_controller.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace vintorra;

namespace {

// Masks written one hex digit per UTF-16 code unit: 1 bold, 2 italic, 4 strikethrough, 8 code.
QString masksOf(const RichTextEditingController &c) {
    QString out;
    for (quint8 m : c.formats()) out += QString::number(m, 16);
    return out;
}

// Plain `text`, then each format bit set on the code units whose digit has it.
void setFormatted(RichTextEditingController &c, const QString &text, const QString &masks) {
    // The text goes in after clear(), with no neighbours and no typing format to inherit, so it
    // starts out plain.
    c.clear();
    c.setValue({text, 0, 0});
    ASSERT_EQ(text.size(), masks.size()) << "one digit per code unit";
    for (int i = 0; i < text.size(); ++i) {
        // A toggle on the first half already covers the pair, and a second one on this half would
        // take the format off again.
        if (text.at(i).isLowSurrogate()) continue;  // formatted with its first half
        const int m = masks.mid(i, 1).toInt(nullptr, 16);
        for (int bit : {1, 2, 4, 8})
            if (m & bit) {
                c.setSelection(i, i + 1);
                c.toggleFormat(bit);
            }
    }
    // The caret at the end is where the tests then toggle a typing format or add text.
    c.setSelection(int(text.size()), int(text.size()));
}

// Each of these takes two code units, so "a" and one emoji need three mask digits. The shared
// halves matter because a comparison unit by unit would find only half of the pair changed.
const QString kGrin = QString::fromUtf8("😀");     // D83D DE00
const QString kSmiley = QString::fromUtf8("😃");   // D83D DE03, same first half
const QString kChess = QString::fromUtf8("\U0001FA00");  // D83E DE00, same second half

} // namespace

// An edit arrives only as a whole new text, so what was inserted has to be worked out from the old
// one. "Hello world" to "X world" keeps " world", and X, now first, takes the plain mask of the
// space after it. In "HX world" the H stays as well, and X follows its bold mask.
TEST(RichTextEdits, InsertedTextTakesTheTypingFormatElseItsNeighboursAndRemovedTextLosesItsMasks) {
    struct Case {
        const char *name;
        QString text, masks;
        std::optional<int> typingBit;  // toggled at the caret (end of the old text) before the edit
        QString newText, expected;
    };
    const Case cases[] = {
        {"typing after a bold word continues bold", "ab", "11", {}, "abc", "111"},
        {"typing at the start takes the mask after it", "ab", "11", {}, "xab", "111"},
        {"typing over a bold word before a plain space is plain", "Hello world", "11111000000", {}, "X world", "0000000"},
        {"typing over all but its first letter stays bold", "Hello world", "11111000000", {}, "HX world", "11000000"},
        {"deleting keeps the neighbours' masks", "abc", "102", {}, "ac", "12"},
        {"replacing everything is plain", "abc", "111", {}, "xyz", "000"},
        {"the typing format wins over the neighbour", "ab", "11", 1, "abc", "110"},
        {"a changed emoji sharing its first half is replaced whole", "a" + kGrin, "000", 1, "a" + kSmiley, "011"},
        {"a changed emoji sharing its second half is replaced whole", "a" + kGrin, "000", 1, "a" + kChess, "011"},
        {"cutting an emoji takes both halves", "a" + kGrin + "b", "0110", {}, "ab", "00"},
    };
    for (const Case &c : cases) {
        RichTextEditingController controller;
        setFormatted(controller, c.text, c.masks);
        // After the bold "ab" this switches bold off for the next typing, which is why the added
        // "c" comes out plain in "110".
        if (c.typingBit) controller.toggleFormat(*c.typingBit);
        controller.setValue({c.newText, int(c.newText.size()), int(c.newText.size())});
        EXPECT_EQ(masksOf(controller), c.expected) << c.name;
    }
}

// Bold is switched on at the caret before the emoji changes to one with the same first half.
// Formatting only the differing unit would write the ** between the halves and break the
// character.
TEST(RichTextEdits, AnEmojiNeverGetsAMarkerBetweenItsHalves) {
    RichTextEditingController c;
    setFormatted(c, "a" + kGrin, "000");
    c.toggleFormat(textformat::bold);
    c.setValue({"a" + kSmiley, 3, 3});
    EXPECT_EQ(c.toMarkdown(), "a**" + kSmiley + "**");
    // A selection ending between the halves formats the whole emoji.
    setFormatted(c, kGrin + "b", "000");
    // Position 1 lies inside the pair, yet the mask becomes 220: the format reaches over both
    // halves.
    c.setSelection(0, 1);
    c.toggleFormat(textformat::italic);
    EXPECT_EQ(masksOf(c), "220");
    EXPECT_EQ(c.toMarkdown(), "*" + kGrin + "*b");
}

// A format counts as active on a range only when all of it has the format, so a toggle first
// completes a partly bold range and only then removes it.
TEST(RichTextToggles, RangesAndTheTypingFormat) {
    RichTextEditingController c;
    // Partly bold: the first toggle makes all of it bold, the second none of it.
    setFormatted(c, "abcd", "1100");
    c.setSelection(0, 4);
    EXPECT_FALSE(c.isFormatActive(textformat::bold));
    c.toggleFormat(textformat::bold);
    EXPECT_EQ(masksOf(c), "1111");
    EXPECT_TRUE(c.isFormatActive(textformat::bold));
    c.toggleFormat(textformat::bold);
    EXPECT_EQ(masksOf(c), "0000");

    // At a collapsed caret only the next typing changes; no text does.
    setFormatted(c, "ab", "00");
    // The spy is made after the text was set, so it counts only what the toggle itself causes.
    QSignalSpy text(&c, &RichTextEditingController::textChanged);
    c.toggleFormat(textformat::bold);
    EXPECT_EQ(text.count(), 0);
    EXPECT_TRUE(c.isFormatActive(textformat::bold));
    c.setValue({"abX", 3, 3});
    // No toggle comes before this one: Y is bold because the format carries on from X.
    c.setValue({"abXY", 4, 4});
    EXPECT_EQ(masksOf(c), "0011") << "typing goes on in bold";

    // Right after bold text one toggle switches bold off for what is typed next.
    c.toggleFormat(textformat::bold);
    EXPECT_FALSE(c.isFormatActive(textformat::bold));
    // The space and the z arrive in one edit and both are plain, so "abXY z" gives 001100.
    c.setValue({"abXY z", 6, 6});
    EXPECT_EQ(masksOf(c), "001100");
    EXPECT_EQ(c.toMarkdown(), "ab**XY** z");
}

// The caret shows the format of the unit before it: after the bold a at 1, after the plain b at 2.
// With -1 there is no selection, and no format is active.
TEST(RichTextToggles, ActiveFormatsFollowTheCaret) {
    RichTextEditingController c;
    setFormatted(c, "ab", "10");
    c.setSelection(1, 1);
    EXPECT_TRUE(c.isFormatActive(textformat::bold));
    c.setSelection(2, 2);
    EXPECT_FALSE(c.isFormatActive(textformat::bold));
    EXPECT_EQ(c.activeFormats(), 0);
    c.setSelection(-1, -1);
    EXPECT_FALSE(c.isFormatActive(textformat::bold));
}

// Each mask string has one digit per code unit, line breaks included. White space stays outside
// the markers because Markdown does not read ** as opening bold when a space follows it.
TEST(RichTextMarkdown, ExportWritesMarkersPerRunLineAndBlock) {
    struct Case {
        const char *name;
        QString text, masks, markdown;
    };
    const Case cases[] = {
        {"empty", "", "", ""},
        {"plain passes through unescaped", "a *b* `c`", "000000000", "a *b* `c`"},
        {"white space stays outside the markers", " abc ", "11111", " **abc** "},
        {"formatted spaces only are plain", "   ", "111", "   "},
        {"markers never span a line break", "a\nb", "111", "**a**\n**b**"},
        {"list marker before the markers after a formatted line", "a\n- item", "11111111", "**a**\n- **item**"},
        {"list marker before the markers after a plain line", "x\n- item", "00111111", "x\n- **item**"},
        {"quote, numbered and heading prefixes", "> q\n1. n\n## h", "1110111101111", "> **q**\n1. **n**\n## **h**"},
        {"marker order: open bold italic, close reverse", "abc", "132", "**a*b**c*"},
        {"code inside bold", "x", "9", "**`x`**"},
        {"strikethrough", "gone", "4444", "~~gone~~"},
        {"an emoji in bold", kGrin, "11", "**" + kGrin + "**"},
    };
    // In the marker order case the masks 1, 3, 2 open ** at a and * at b. Before c bold ends while
    // italic goes on, so ** closes first and the last * comes at the end.
    for (const Case &c : cases) {
        RichTextEditingController controller;
        setFormatted(controller, c.text, c.masks);
        EXPECT_EQ(controller.toMarkdown(), c.markdown) << c.name;
    }
}

// A loaded text loses the markers that were read, and the caret goes to its end: "**a** and *b*"
// becomes seven units with bold at 0 and italic at 6.
TEST(RichTextMarkdown, ImportReadsOneFormatPerSpanAndRoundTrips) {
    RichTextEditingController c;
    c.loadFromMarkdown("**a** and *b*");
    EXPECT_EQ(c.text(), "a and b");
    EXPECT_EQ(masksOf(c), "1000002");
    EXPECT_EQ(c.value(), (TextValue{"a and b", 7, 7}));

    c.loadFromMarkdown("`*x*`");
    EXPECT_EQ(c.text(), "*x*");
    EXPECT_EQ(masksOf(c), "888") << "the italic inside the code span is not read";
    // Only the outer span is read. The inner stars stay in the text as ordinary characters, and
    // they are bold like the rest.
    c.loadFromMarkdown("**a *b* c**");
    EXPECT_EQ(c.text(), "a *b* c");
    EXPECT_EQ(masksOf(c), "1111111");

    // Code fences are read as they stand, and no span reaches across a line.
    c.loadFromMarkdown("```\n`a` *b*\n```\n*x\ny*");
    EXPECT_EQ(c.text(), "```\n`a` *b*\n```\n*x\ny*");
    // No marker was taken as a format, neither inside the fence nor in the star pair split over
    // two lines, so all masks are 0.
    EXPECT_EQ(c.formats(), QList<quint8>(c.text().size(), 0));

    // These texts come back unchanged because they use no nested spans; list marks, quotes and
    // fences stay in the text.
    for (const QString &md : {QString("**bold** and *it* and `code` and ~~gone~~"), QString("- **item**\n- plain"),
                             QString("> quote *it*"), QString("```\ncode\n```"), QString("**" + kGrin + "** ok")}) {
        c.loadFromMarkdown(md);
        EXPECT_EQ(c.toMarkdown(), md);
    }
}

// The Markdown is read before each change, so that a cached copy exists and would show up as a
// stale result after a toggle, a new text or a clear.
TEST(RichTextMarkdown, TheCacheFollowsEveryChange) {
    RichTextEditingController c;
    setFormatted(c, "ab", "00");
    EXPECT_EQ(c.toMarkdown(), "ab");
    c.setSelection(0, 2);
    c.toggleFormat(textformat::bold);
    EXPECT_EQ(c.toMarkdown(), "**ab**");
    c.setValue({"abc", 3, 3});
    EXPECT_EQ(c.toMarkdown(), "**abc**");
    c.clear();
    EXPECT_EQ(c.toMarkdown(), "");
    EXPECT_EQ(c.formats().size(), 0);
}

// A TextValue is the text and the two ends of its selection. The expected ends show how the
// selection moves: wrapping the range 2 to 4 in two-character markers shifts it to 4 to 6, and
// prefixing three lines moves 0 to 5 to 2 to 11, two for the first line and six for all.
TEST(TextEditing, WrapLinePrefixLinkAndFence) {
    struct Case {
        const char *name;
        std::function<TextValue(const TextValue &)> edit;
        TextValue before, after;
    };
    const auto wrap = [](const TextValue &v) { return textediting::wrapSelection(v, "__", "__"); };
    const auto quote = [](const TextValue &v) { return textediting::toggleLinePrefix(v, "> "); };
    const Case cases[] = {
        {"wrap at a caret", wrap, {"ab", 1, 1}, {"a____b", 3, 3}},
        {"wrap a range", wrap, {"a bc d", 2, 4}, {"a __bc__ d", 4, 6}},
        {"unwrap markers inside the range", wrap, {"a __bc__ d", 2, 8}, {"a bc d", 2, 4}},
        {"unwrap markers around the range", wrap, {"a __bc__ d", 4, 6}, {"a bc d", 2, 4}},
        {"invalid selection unchanged", wrap, {"ab", -1, -1}, {"ab", -1, -1}},
        {"prefix three lines", quote, {"a\nb\nc", 0, 5}, {"> a\n> b\n> c", 2, 11}},
        {"remove from three lines", quote, {"> a\n> b\n> c", 2, 11}, {"a\nb\nc", 0, 5}},
        {"a caret line", quote, {"x\nyz", 3, 3}, {"x\n> yz", 5, 5}},
        {"ending right after a line break leaves the next line", quote, {"a\nb", 0, 2}, {"> a\nb", 2, 4}},
        {"empty lines get the prefix too", quote, {"a\n\nb", 0, 4}, {"> a\n> \n> b", 2, 10}},
        {"link around a selection", textediting::insertLink, {"see docs", 4, 8}, {"see [docs](url)", 11, 14}},
        {"link at a caret", textediting::insertLink, {"x", 1, 1}, {"x[](url)", 2, 2}},
        {"fence around a selection", textediting::insertCodeBlock, {"a b", 2, 3}, {"a ```\nb\n```", 6, 7}},
        {"fence at a caret", textediting::insertCodeBlock, {"", 0, 0}, {"```\n\n```", 4, 4}},
    };
    // In the link cases the selection lands on "url", at 11 to 14, so that typing replaces it.
    // With no text selected, the caret stands between the brackets instead, ready for the label.
    for (const Case &c : cases) EXPECT_EQ(c.edit(c.before), c.after) << c.name;
}

// The actions edit a controller that has formats, so besides the text the masks must come out
// right: the inserted syntax must not split or drop the formatting around it.
TEST(FormattingActions, WriteSyntaxAroundTextThatKeepsItsFormats) {
    RichTextEditingController c;
    MessageInputFormattingActions actions(c);

    // Quoting three bold lines keeps them bold.
    setFormatted(c, "a\nb\nc", "11111");
    c.setSelection(0, 5);
    actions.applyLinePrefix("> ");
    EXPECT_EQ(c.value(), (TextValue{"> a\n> b\n> c", 2, 11}));
    EXPECT_EQ(c.toMarkdown(), "> **a**\n> **b**\n> **c**");
    // The second call finds the prefix on all three lines and removes it, with the bold still in
    // place.
    actions.applyLinePrefix("> ");
    EXPECT_EQ(c.toMarkdown(), "**a**\n**b**\n**c**");

    // A link around italic text keeps the text italic, with the link whole inside the markers.
    setFormatted(c, "see docs", "00002222");
    c.setSelection(4, 8);
    // The bracket follows a plain space but becomes italic with the selected word. Had it stayed
    // plain, the star would stand inside the link.
    actions.applyLink();
    EXPECT_EQ(c.value(), (TextValue{"see [docs](url)", 11, 14}));
    EXPECT_EQ(c.toMarkdown(), "see *[docs](url)*");
    setFormatted(c, "see docs", "11111111");
    c.setSelection(4, 8);
    actions.applyLink();
    EXPECT_EQ(c.toMarkdown(), "**see [docs](url)**");

    // The inline markers only toggle formats; no marker enters the text.
    setFormatted(c, "word", "0000");
    c.setSelection(0, 4);
    actions.applyFormat("**", "**");
    actions.applyFormat("`", "`");
    EXPECT_EQ(c.text(), "word");
    // Bold is 1 and code is 8, so each unit ends at 9, while the text is still the bare word.
    EXPECT_EQ(masksOf(c), "9999");
    // A single tilde stands for none of the four formats, so it goes into the text as characters.
    actions.applyFormat("~", "~");
    EXPECT_EQ(c.text(), "~word~") << "other markers are written";

    setFormatted(c, "fn()", "0000");
    c.setSelection(0, 4);
    actions.applyCodeBlock();
    EXPECT_EQ(c.value(), (TextValue{"```\nfn()\n```", 4, 8}));
}

// Each character of a line gets one decoration, written here as the digit of its enum value. In ">
// hi" the mark and its space give 1 and the quoted text 2; in "a [b](u)" the label gives 6 and the
// rest of the link syntax 7.
TEST(RichTextDisplay, LinesShowTheirBlockSyntax) {
    using D = BlockDecor;
    const auto decor = [](const QString &line) {
        QString out;
        for (D d : RichTextEditingController::lineDecorations(line)) out += QString::number(int(d));
        return out;
    };
    EXPECT_EQ(decor("> hi"), "1122");
    EXPECT_EQ(decor("- it"), "3300");
    EXPECT_EQ(decor("12. x"), "44440");
    EXPECT_EQ(decor("```js"), "55555");
    EXPECT_EQ(decor("a [b](u)"), "00767777");
    EXPECT_EQ(decor(""), "");
}
