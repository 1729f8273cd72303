#include "presentation/utils/emoji_text.h"
#include "presentation/widgets/emoji/emoji_image_provider.h"
#include "presentation/widgets/messages/markdown_span_builder.h"
#include "presentation/widgets/messages/message_rich_text.h"
#include "theme/app_theme.h"

#include <QAbstractTextDocumentLayout>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QImage>
#include <QRawFont>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <gtest/gtest.h>

using namespace vintorra;
using EmojiRun = emojitext::Run;

namespace {

const QString kHeartOnFire = QString::fromUcs4(U"\u2764\uFE0F\u200D\U0001F525");

// The glyphs a laid-out line draws, as "family:count" per run.
QStringList glyphsOf(const QTextLine &line) {
    QStringList runs;
    for (const QGlyphRun &run : line.glyphRuns())
        runs << run.rawFont().familyName() + ":" + QString::number(run.glyphIndexes().size());
    return runs;
}

QStringList glyphsOf(const QString &text, const QFont &font) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    return glyphsOf(layout.lineAt(0));
}

// The columns of a picture that hold anything drawn.
int drawnWidth(const QImage &image) {
    int left = image.width(), right = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return right < left ? 0 : right - left + 1;
}

bool hasEmojiFont() { return QFontDatabase::hasFamily(QString(emojitext::kEmojiFontFamily)); }

} // namespace

TEST(EmojiText, TextSplitsIntoEmojiAndTheTextAroundThem) {
    struct Case {
        const char *what;
        QString text;
        QList<EmojiRun> runs;
    };
    const Case cases[] = {
        {"a joined sequence inside words", QString::fromUcs4(U"огонь \u2764\uFE0F\u200D\U0001F525!"),
         {{"огонь ", false}, {kHeartOnFire, true}, {"!", false}}},
        {"a pictograph without marks", "ура 🎉", {{"ура ", false}, {"🎉", true}}},
        {"a symbol asked to show as an emoji", QString::fromUcs4(U"\u263A\uFE0F и \u263A"),
         {{QString::fromUcs4(U"\u263A\uFE0F"), true}, {QString::fromUcs4(U" и \u263A"), false}}},
        {"a symbol asked to show as text", QString::fromUcs4(U"\U0001F3F3\uFE0E"), {{QString::fromUcs4(U"\U0001F3F3\uFE0E"), false}}},
        {"keycaps, with and without the mark", QString::fromUcs4(U"#\uFE0F\u20E31\u20E3 2"),
         {{QString::fromUcs4(U"#\uFE0F\u20E31\u20E3"), true}, {" 2", false}}},
        {"skin tone and a joined gender", QString::fromUcs4(U"\U0001F9D4\U0001F3FD\u200D\u2642\uFE0F."),
         {{QString::fromUcs4(U"\U0001F9D4\U0001F3FD\u200D\u2642\uFE0F"), true}, {".", false}}},
        {"two flags side by side", QString::fromUcs4(U"\U0001F1F7\U0001F1FA\U0001F1FA\U0001F1F8"),
         {{QString::fromUcs4(U"\U0001F1F7\U0001F1FA\U0001F1FA\U0001F1F8"), true}}},
        {"a flag of tags", QString::fromUcs4(U"\U0001F3F4\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067\U000E007F x"),
         {{QString::fromUcs4(U"\U0001F3F4\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067\U000E007F"), true}, {" x", false}}},
        {"a heart joined without its mark", QString::fromUcs4(U"\u2764\u200D\U0001F525"),
         {{QString::fromUcs4(U"\u2764\u200D\U0001F525"), true}}},
        {"a joiner between letters stays text", QString::fromUcs4(U"\u0915\u094D\u200D\u0937"),
         {{QString::fromUcs4(U"\u0915\u094D\u200D\u0937"), false}}},
        {"a joiner at the end stays text", QString::fromUcs4(U"\U0001F525\u200D"),
         {{QString::fromUcs4(U"\U0001F525"), true}, {QString::fromUcs4(U"\u200D"), false}}},
        {"plain text and digits", "©, 123 и ok", {{"©, 123 и ok", false}}},
        {"nothing", "", {}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(emojitext::splitRuns(c.text), c.runs) << c.what;
        QString whole;
        for (const EmojiRun &run : emojitext::splitRuns(c.text)) whole += run.text;
        EXPECT_EQ(whole, c.text) << c.what << ": the runs give the text back";
    }
}

TEST(EmojiText, TheEmojiFontFormLeavesOutOnlyThePresentationMarksInsideTheText) {
    const struct {
        QString text;
        QString shown;
    } cases[] = {
        {kHeartOnFire, QString::fromUcs4(U"\u2764\u200D\U0001F525")},
        {QString::fromUcs4(U"\U0001F3F3\uFE0F\u200D\U0001F308"), QString::fromUcs4(U"\U0001F3F3\u200D\U0001F308")},
        {QString::fromUcs4(U"#\uFE0F\u20E3"), QString::fromUcs4(U"#\u20E3")},
        {QString::fromUcs4(U"\u2764\uFE0F"), QString::fromUcs4(U"\u2764\uFE0F")},  // the last one stays
        {"👍", "👍"},
        {"", ""},
    };
    for (const auto &c : cases) EXPECT_EQ(emojitext::forEmojiFont(c.text), c.shown) << c.text.toStdString();
}

// What the user sees: the sequence as one picture wherever it is drawn, in the colour emoji font of
// the chips, the quick bar and the picker, and in a body set in the application's typefaces.
TEST(EmojiText, AJoinedSequenceDrawsAsOneGlyphInChipsPickerAndBody) {
    if (!hasEmojiFont()) GTEST_SKIP() << "the colour emoji font is not installed";
    QFont emojiFont(QString(emojitext::kEmojiFontFamily));
    emojiFont.setPixelSize(28);
    for (const QString &sequence : {kHeartOnFire, QString::fromUcs4(U"\U0001F3F3\uFE0F\u200D\U0001F308"),
                                    QString::fromUcs4(U"#\uFE0F\u20E3")})
        EXPECT_EQ(glyphsOf(emojitext::forEmojiFont(sequence), emojiFont), QStringList{"Noto Color Emoji:1"})
            << sequence.toStdString();

    // The picker's picture holds one emoji, as wide as a single one, not two side by side.
    const int single = drawnWidth(EmojiImageProvider::draw(QStringLiteral("🔥"), 64));
    EXPECT_NEAR(drawnWidth(EmojiImageProvider::draw(kHeartOnFire, 64)), single, 6);

    // The body: its text font holds a black heart of its own, the emoji font the whole sequence.
    const QList<MarkdownSegment> segments = MarkdownSpanBuilder::build("огонь " + kHeartOnFire + " ok").segments;
    ASSERT_EQ(segments.size(), 1);
    QTextDocument document;
    QFont bodyFont;
    bodyFont.setFamilies(AppTheme::fontFamilies());
    document.setDefaultFont(bodyFont);
    document.setHtml(messagerichtext::toHtml(segments.first().spans, {}, 14));
    document.setTextWidth(600);
    document.documentLayout()->documentSize();
    const QStringList runs = glyphsOf(document.firstBlock().layout()->lineAt(0));
    EXPECT_EQ(runs.filter("Noto Color Emoji:"), QStringList{"Noto Color Emoji:1"}) << runs.join(", ").toStdString();
    EXPECT_TRUE(runs.filter("DejaVu").isEmpty()) << "no piece of the sequence in a fallback font: " << runs.join(", ").toStdString();
}
