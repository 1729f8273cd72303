#include "presentation/widgets/composer/composer_text_styler.h"
#include "presentation/widgets/composer/message_composer_model.h"

#include <QTextBlock>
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
