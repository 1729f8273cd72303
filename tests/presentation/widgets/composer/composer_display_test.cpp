#include "presentation/widgets/composer/composer_text_styler.h"
#include "presentation/widgets/composer/message_composer_model.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <gtest/gtest.h>

using namespace vintorra;

namespace {

// The formats drawn over one block, as (start, length, bold) triples.
QList<std::tuple<int, int, bool>> drawn(const QTextBlock &block) {
    QList<std::tuple<int, int, bool>> out;
    for (const QTextLayout::FormatRange &r : block.layout()->formats())
        out.append({r.start, r.length, r.format.fontWeight() == QFont::Bold});
    return out;
}

} // namespace

// The field shows formats without changing its text, and an input method's composition (kept by
// the layout apart from the text) stays whole: the formats stand around it, not over it.
TEST(ComposerDisplay, FormatsAreDrawnAroundACompositionWithoutTouchingTheText) {
    MessageComposerModel composer;
    composer.textEdited("ab cd", 5, 5, 5);
    composer.controller()->setSelection(3, 5);
    composer.controller()->toggleFormat(textformat::bold);
    QTextDocument document("ab cd");
    ComposerHighlighter highlighter(&document, &composer);
    highlighter.rehighlight();
    const QTextBlock block = document.firstBlock();
    EXPECT_EQ(drawn(block), (QList<std::tuple<int, int, bool>>{{3, 2, true}}));

    // Composing "xyz" at position 1: the bold run moves past the preedit, which stays unformatted.
    block.layout()->setPreeditArea(1, "xyz");
    highlighter.rehighlight();
    EXPECT_EQ(document.toPlainText(), "ab cd");
    EXPECT_EQ(block.layout()->preeditAreaText(), "xyz");
    EXPECT_EQ(drawn(block), (QList<std::tuple<int, int, bool>>{{6, 2, true}}));
}

TEST(ComposerDisplay, BlockSyntaxLinksAndMentionsAreDrawn) {
    MessageComposerModel composer;
    const QString text = "> quote\n- item [docs](u)";
    composer.textEdited(text, int(text.size()), int(text.size()), int(text.size()));
    QTextDocument document(text);
    ComposerHighlighter highlighter(&document, &composer);
    highlighter.rehighlight();
    const QTextBlock quote = document.firstBlock();
    ASSERT_EQ(quote.layout()->formats().size(), 2);
    EXPECT_TRUE(quote.layout()->formats().at(1).format.fontItalic());
    const QTextBlock list = quote.next();
    bool underlined = false;
    for (const auto &r : list.layout()->formats())
        if (r.format.fontUnderline()) {
            underlined = true;
            EXPECT_EQ(list.text().mid(r.start, r.length), "docs");
        }
    EXPECT_TRUE(underlined);
}

// List prefixes are shown as a reader expects them: "- " as "• ", numbered lines numbered in order
// within each run; what is shown covers exactly the characters it stands for.
TEST(ComposerDisplay, ListPrefixesShowAsBulletsAndNumbersInOrder) {
    const QString nineOnes = QString("1. x\n").repeated(9);
    struct Case {
        const char *what;
        QString text;
        QList<ShownPrefix> shown;
    };
    const Case cases[] = {
        {"a bullet", "- item", {{0, 1, "•"}}},
        {"a hyphen without a space is text", "-item", {}},
        {"three ones count up", "1. a\n1. b\n1. c", {{5, 2, "2."}, {10, 2, "3."}}},
        {"numbers already in order stay", "1. a\n2. b", {}},
        {"an empty line starts a new run", "1. a\n\n1. b", {}},
        {"a bullet ends a run", "1. a\n- b\n1. c", {{5, 1, "•"}}},
        {"a quote ends a run", "3. a\n> q\n5. b", {{0, 2, "1."}, {9, 2, "1."}}},
        {"a longer number is kept as typed", nineOnes + "9. y",
         [] {
             QList<ShownPrefix> out;
             for (int line = 1; line < 9; ++line) out.append({line * 5, 2, QString::number(line + 1) + "."});
             return out;
         }()},
        {"a tab after the full stop", "1.\ta\n1.\tb", {{5, 2, "2."}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RichTextEditingController::shownPrefixes(c.text), c.shown);
    }
}

// The typed prefix under a shown one is drawn unseen; a change above renumbers the lines below once
// the field is drawn again (the composer redraws the whole field after every change).
TEST(ComposerDisplay, TheTypedPrefixUnderAShownOneIsUnseenAndFollowsEditsAbove) {
    MessageComposerModel composer;
    const auto hiddenIn = [](const QTextBlock &block) {
        QList<std::pair<int, int>> out;
        for (const QTextLayout::FormatRange &r : block.layout()->formats())
            if (r.format.foreground().color().alpha() == 0) out.append({r.start, r.length});
        return out;
    };
    const QString text = "1. a\n1. b\n- c";
    composer.textEdited(text, int(text.size()), int(text.size()), int(text.size()));
    QTextDocument document(text);
    ComposerHighlighter highlighter(&document, &composer);
    highlighter.rehighlight();
    const QTextBlock first = document.firstBlock();
    EXPECT_TRUE(hiddenIn(first).isEmpty());
    EXPECT_EQ(hiddenIn(first.next()), (QList<std::pair<int, int>>{{0, 2}}));
    EXPECT_EQ(hiddenIn(first.next().next()), (QList<std::pair<int, int>>{{0, 1}}));

    // The first line stops being numbered: the second is the first of its run, shown as typed.
    QTextCursor cursor(&document);
    cursor.setPosition(0);
    cursor.setPosition(3, QTextCursor::KeepAnchor);
    cursor.insertText("x ");
    EXPECT_EQ(document.toPlainText(), "x a\n1. b\n- c");
    highlighter.rehighlight();
    EXPECT_TRUE(hiddenIn(document.firstBlock().next()).isEmpty());
}
