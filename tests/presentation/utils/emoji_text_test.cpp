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
#include <QTextFragment>
#include <QTextDocument>
#include <QTextLayout>
#include <QUrl>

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

// A body's text as its view shows it: the rich text set, the emoji attached to their places, laid
// out in the body's typefaces (whose last one is the colour emoji font).
void showBody(const QString &text, QTextDocument &document, double width = 600) {
    QFont bodyFont;
    bodyFont.setFamilies(AppTheme::fontFamilies());
    bodyFont.setPixelSize(14);
    document.setDefaultFont(bodyFont);
    QString html;
    QStringList emoji;
    for (const MarkdownSegment &segment : MarkdownSpanBuilder::build(text).segments) {
        QStringList shown;
        html += messagerichtext::toHtml(segment.spans, {}, 14, &shown);
        emoji += shown;
    }
    document.setHtml(html);
    messagerichtext::attachEmoji(document, emoji);
    document.setTextWidth(width);
    document.documentLayout()->documentSize();
}

// The emoji places of a document in order, as "<emoji> <side>".
QStringList placesOf(const QTextDocument &document) {
    QStringList out;
    for (const messagerichtext::EmojiPlace &place : messagerichtext::emojiPlaces(document))
        out << place.emoji + " " + QString::number(place.side);
    return out;
}

// Where a document's place at `position` starts on its line and how wide it is laid out.
std::pair<double, double> laidOut(const QTextDocument &document, int position) {
    const QTextBlock block = document.findBlock(position);
    const QTextLine line = block.layout()->lineForTextPosition(position - block.position());
    const double x = line.cursorToX(position - block.position());
    return {x, line.cursorToX(position - block.position() + 2) - x};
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
         {{QString::fromUcs4(U"#\uFE0F\u20E3"), true}, {QString::fromUcs4(U"1\u20E3"), true}, {" 2", false}}},
        {"skin tone and a joined gender", QString::fromUcs4(U"\U0001F9D4\U0001F3FD\u200D\u2642\uFE0F."),
         {{QString::fromUcs4(U"\U0001F9D4\U0001F3FD\u200D\u2642\uFE0F"), true}, {".", false}}},
        {"two flags side by side", QString::fromUcs4(U"\U0001F1F7\U0001F1FA\U0001F1FA\U0001F1F8"),
         {{QString::fromUcs4(U"\U0001F1F7\U0001F1FA"), true}, {QString::fromUcs4(U"\U0001F1FA\U0001F1F8"), true}}},
        {"symbols that show as emoji by default", QString::fromUcs4(U"\u2705\u2615 \u270A\U0001F3FD готово \u2705\uFE0E"),
         {{QString::fromUcs4(U"\u2705"), true}, {QString::fromUcs4(U"\u2615"), true}, {" ", false},
          {QString::fromUcs4(U"\u270A\U0001F3FD"), true}, {QString::fromUcs4(U" готово \u2705\uFE0E"), false}}},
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
// the chips, the quick bar and the picker, and as one picture of it in a body.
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

    // The body: the whole sequence is one place for one picture of the emoji as its font draws it,
    // and none of its pieces is a glyph of any font (its text font holds a black heart of its own).
    // An object character of the text itself draws nothing and goes.
    QTextDocument document;
    showBody(QString::fromUcs4(U"огонь\uFFFC ") + kHeartOnFire + " ok", document);
    EXPECT_EQ(placesOf(document), QStringList{kHeartOnFire + " 18"});
    const QStringList runs = glyphsOf(document.firstBlock().layout()->lineAt(0));
    EXPECT_TRUE(runs.filter("Noto Color Emoji:").isEmpty()) << runs.join(", ").toStdString();
    EXPECT_TRUE(runs.filter("DejaVu").isEmpty()) << "no piece of the sequence in a fallback font: " << runs.join(", ").toStdString();
    EXPECT_EQ(messagerichtext::plainText(document, 0, document.characterCount() - 1), "огонь " + kHeartOnFire + " ok");
    EmojiImageProvider provider(true);
    QSize size;
    // The body's picture on a screen of twice the pixels: one emoji, with the screen's pixels.
    const QString id = EmojiImageProvider::textSourceFor(kHeartOnFire, 18, 2).section(QLatin1Char('/'), 3);
    const QImage picture = provider.requestImage(id, &size, {});
    EXPECT_EQ(size, QSize(36, 36));
    EXPECT_GT(drawnWidth(picture), 18);
    EXPECT_NEAR(drawnWidth(picture), drawnWidth(provider.requestImage("36/1f525", &size, {})), 3);
    EXPECT_TRUE(provider.requestImage("9999/1f525", &size, {}).isNull()) << "no picture of any size an address asks for";
}

// A body's picture holds the pixels its screen shows and no more: a larger one is scaled down each
// time a frame draws it, which on the software renderer cost more than the text around it.
TEST(EmojiText, ABodysPictureHoldsTheScreensPixels) {
    const struct {
        double pixelRatio;
        int side;
        int pixels;
    } cases[] = {
        {1, 18, 18}, {1.5, 18, 27}, {2, 18, 36}, {1.25, 17, 22},
        {0.5, 18, 18},  // never fewer pixels than the text's
        {8, 18, 72},    // nor more than four to one
        {2, 400, 512},  // nor a picture larger than any asked for
    };
    EmojiImageProvider provider(true);
    for (const auto &c : cases) {
        const QString source = EmojiImageProvider::textSourceFor("🔥", c.side, c.pixelRatio);
        EXPECT_EQ(EmojiImageProvider::emojiOfTextSource(source), "🔥") << source.toStdString();
        QSize size;
        provider.requestImage(source.section(QLatin1Char('/'), 3), &size, {});
        EXPECT_EQ(size, QSize(c.pixels, c.pixels)) << c.pixelRatio << " " << c.side;
    }

}

// A body of 2,000 emoji is laid out from places of a known width, never from colour glyphs, whose
// metrics Qt works out anew from the font's bitmaps for every glyph of every layout (2.9 s for such
// a message on arrival, 4 s on every reopening); and a selection of it copies as the emoji it shows.
TEST(EmojiText, ABodyOfManyEmojiIsLaidOutFromPlacesAndCopiesAsText) {
    QString body;
    const QStringList kinds = {"😀", "👍🏽", kHeartOnFire, "🇷🇺", "✅"};
    for (int i = 0; i < 2000; ++i) body += kinds.at(i % kinds.size());
    QTextDocument document;
    showBody("начало " + body + " конец\n# " + kinds.first(), document);
    const QStringList places = placesOf(document);
    ASSERT_EQ(places.size(), 2001);
    for (int i = 0; i < kinds.size(); ++i) EXPECT_EQ(places.at(i), kinds.at(i) + " 18");
    // As large as the text it stands in: a heading's emoji is a heading's size.
    EXPECT_EQ(places.last(), kinds.first() + " 30");
    int glyphRuns = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (int i = 0; i < block.layout()->lineCount(); ++i)
            glyphRuns += glyphsOf(block.layout()->lineAt(i)).filter("Noto Color Emoji:").size();
    EXPECT_EQ(glyphRuns, 0);

    // Each emoji holds two characters of the view (from 7, after "начало "); what a selection copies
    // is the emoji whose first half it holds, never a piece of one.
    const struct {
        int from, to;
        QString copied;
    } ranges[] = {
        {11, 17, kinds.at(2) + kinds.at(3) + kinds.at(4)},
        {12, 17, kinds.at(3) + kinds.at(4)},  // from the second half of one
        {11, 16, kinds.at(2) + kinds.at(3) + kinds.at(4)},  // to the first half of one
        {12, 13, ""},
        {0, 9, "начало " + kinds.at(0)},
    };
    for (const auto &r : ranges)
        EXPECT_EQ(messagerichtext::plainText(document, r.from, r.to), r.copied) << r.from << "-" << r.to;
    EXPECT_TRUE(messagerichtext::plainText(document, 0, document.characterCount() - 1) == "начало " + body + " конец\n" + kinds.first())
        << "the whole body copies as its text";
}

// An emoji takes its width in the line, and a line breaks between two emoji as between words, never
// inside one: a run of emoji without spaces fills each line; text keeps its own breaks.
TEST(EmojiText, ALineOfEmojiBreaksBetweenThemAndNeverInsideOne) {
    const struct {
        const char *what;
        QString text;
        double width;
        QList<int> lineStarts;  // positions in the document
    } cases[] = {
        // 18 wide each: 5 fit in 100.
        {"a run of emoji", QString("🎉").repeated(12), 100, {0, 10, 20}},
        {"emoji after a word", "ок " + QString("🎉").repeated(7), 100, {0, 11}},
        {"a word after emoji", QString("🎉").repeated(4) + " словечко", 100, {0, 9}},
        {"text alone", "раз два три четыре пять", 100, {0, 12}},
    };
    for (const auto &c : cases) {
        QTextDocument document;
        showBody(c.text, document, c.width);
        const QTextLayout *layout = document.firstBlock().layout();
        QList<int> starts;
        for (int i = 0; i < layout->lineCount(); ++i) starts << layout->lineAt(i).textStart();
        EXPECT_EQ(starts, c.lineStarts) << c.what;
        for (const messagerichtext::EmojiPlace &place : messagerichtext::emojiPlaces(document)) {
            EXPECT_NEAR(laidOut(document, place.position).second, 18, 0.01) << c.what << " at " << place.position;
            EXPECT_FALSE(starts.contains(place.position + 1)) << c.what << ": a line starts inside an emoji";
        }
    }
}
