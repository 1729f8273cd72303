#include "presentation/widgets/emoji/emoji_picker_model.h"
#include "presentation/widgets/emoji/emoji_image_provider.h"

#include "core/di/service_locator.h"
#include "qml_harness.h"
#include "support/manual_clock.h"

#include <QFont>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;
using namespace std::chrono_literals;

namespace {

// A small set: two smileys, three animals, one food.
const char *kEmojiFile =
    "# group: Smileys & Emotion\n"
    "1F600 ; fully-qualified # 😀 E1.0 grinning face\n"
    "1F602 ; fully-qualified # 😂 E0.6 face with tears of joy\n"
    "# group: Animals & Nature\n"
    "1F436 ; fully-qualified # 🐶 E0.6 dog face\n"
    "1F415 ; fully-qualified # 🐕 E0.7 dog\n"
    "1F408 ; fully-qualified # 🐈 E0.7 cat\n"
    "# group: Food & Drink\n"
    "1F32D ; fully-qualified # 🌭 E1.0 hot dog\n";

QStringList shown(EmojiPickerModel &picker) {
    QStringList out;
    for (const EmojiRow &row : picker.emojis()->rows()) out.append(row.text);
    return out;
}

class EmojiPicker : public ::testing::Test {
protected:
    ManualClock clock;
    EmojiDataSet set = EmojiDataSet::parse(kEmojiFile);
    EmojiPickerModel picker{&set, &clock};
};

} // namespace

TEST_F(EmojiPicker, OpensOnTheSmileysAndSwitchesCategoryByTab) {
    EXPECT_EQ(picker.selectedCategory(), 0);
    EXPECT_FALSE(picker.searching());
    EXPECT_EQ(shown(picker), QStringList({"😀", "😂"}));
    EXPECT_EQ(picker.categories().size(), 8);

    picker.selectCategory(1);
    EXPECT_EQ(shown(picker), QStringList({"🐶", "🐕", "🐈"}));
    picker.selectCategory(5);  // objects: none in this set
    EXPECT_TRUE(shown(picker).isEmpty());
    EXPECT_FALSE(picker.notFound()) << "an empty category is not a failed search";
    picker.selectCategory(8);
    picker.selectCategory(-1);
    EXPECT_EQ(picker.selectedCategory(), 5);
}

TEST_F(EmojiPicker, SearchesOnlyTheLastTextTyped250msAfterTheLastKeystroke) {
    picker.setSearchText("d");
    clock.advance(200ms);
    picker.setSearchText("do");
    clock.advance(200ms);
    picker.setSearchText("dog");
    clock.advance(249ms);
    EXPECT_FALSE(picker.searching());
    EXPECT_EQ(shown(picker), QStringList({"😀", "😂"})) << "nothing searched within the pause";

    clock.advance(1ms);
    EXPECT_TRUE(picker.searching());
    EXPECT_EQ(shown(picker), QStringList({"🐕", "🐶", "🌭"}));
}

TEST_F(EmojiPicker, BlankOrClearedTextShowsTheCategoryAgainAtOnce) {
    picker.selectCategory(1);

    // Typed and deleted within the pause: no search runs at all.
    picker.setSearchText("cat");
    clock.advance(100ms);
    picker.setSearchText("");
    clock.advance(1s);
    EXPECT_FALSE(picker.searching());
    EXPECT_EQ(shown(picker), QStringList({"🐶", "🐕", "🐈"}));

    // Spaces only are no search.
    picker.setSearchText("   ");
    clock.advance(1s);
    EXPECT_FALSE(picker.searching());

    // A finished search, then the clear button: the category chosen before comes back without waiting.
    picker.setSearchText("face");
    clock.advance(250ms);
    ASSERT_TRUE(picker.searching());
    picker.selectCategory(2);  // a tab chosen while searching changes nothing shown
    EXPECT_EQ(shown(picker), QStringList({"😂", "😀", "🐶"}));
    picker.setSearchText("");
    EXPECT_FALSE(picker.searching());
    EXPECT_EQ(picker.selectedCategory(), 2);
    EXPECT_EQ(shown(picker), QStringList({"🌭"}));
}

TEST_F(EmojiPicker, ASearchWithoutResultsSaysSoUntilTheTextChanges) {
    picker.setSearchText("zebra");
    clock.advance(250ms);
    EXPECT_TRUE(picker.searching());
    EXPECT_TRUE(picker.notFound());
    EXPECT_TRUE(shown(picker).isEmpty());

    picker.setSearchText("zebra cat");
    EXPECT_TRUE(picker.notFound()) << "the old answer stands until the next search runs";
    picker.setSearchText("cat");
    clock.advance(250ms);
    EXPECT_FALSE(picker.notFound());
    EXPECT_EQ(shown(picker), QStringList({"🐈"}));
}

TEST_F(EmojiPicker, APickerClosedWhileASearchWaitsRunsNothing) {
    auto closing = std::make_unique<EmojiPickerModel>(&set, &clock);
    closing->setSearchText("dog");
    closing.reset();
    clock.advance(1s);  // the pending search went with its picker
    SUCCEED();
}

TEST(EmojiPickerGrid, CellsAreAsLargeAsFitUnderTheLimit) {
    struct Case {
        double width;
        int maxCell;
        int expected;
    };
    const Case cases[] = {
        {376, 40, 40},  // nine cells of 40 with eight gaps of 2 fit exactly
        {377, 40, 35},  // one pixel more needs a tenth column
        {36, 36, 36},
        {20, 36, 20},   // narrower than one cell: one column as wide as there is
        {0, 40, 0},
        {-5, 40, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(emojipicker::cellSize(c.width, c.maxCell, 2), c.expected) << c.width << " " << c.maxCell;
}

// The panel and the sheet as a user works them: type, wait, click an emoji.
class EmojiPickerViews : public ::testing::Test {
protected:
    ManualClock clock;
    void SetUp() override {
        auto &locator = ServiceLocator::instance();
        locator.reset();
        locator.registerSingleton<Clock>(std::shared_ptr<Clock>(&clock, [](Clock *) {}));
        locator.registerSingleton<EmojiDataSet>(std::make_shared<EmojiDataSet>(EmojiDataSet::parse(kEmojiFile)));
        harness = std::make_unique<QmlHarness>();
    }
    void TearDown() override {
        harness.reset();
        ServiceLocator::instance().reset();
    }
    QQuickItem *cellOf(const QString &emoji) const {
        QList<QQuickItem *> items{harness->find("emojiGrid")};
        for (qsizetype i = 0; i < items.size(); ++i) {
            QQuickItem *item = items.at(i);
            if (item->property("emoji").toString() == emoji && item->isVisible()) return item;
            items += item->childItems();
        }
        return nullptr;
    }
    std::unique_ptr<QmlHarness> harness;
};

TEST_F(EmojiPickerViews, ThePanelHandsOutEveryChoiceAndStaysOpen) {
    QQuickItem *root = harness->loadInline("EmojiInputPanelBody { objectName: \"panel\"; anchors.fill: parent\n"
                                           "  property var picked: []\n"
                                           "  onSelected: emoji => picked = picked.concat([emoji]) }",
                                           QSize(400, 300));
    ASSERT_TRUE(root) << harness->errors().toStdString();
    harness->settle();
    EXPECT_EQ(harness->property("emojiSearch", "placeholderText").toString(), QStringLiteral("Поиск эмодзи…"));
    EXPECT_TRUE(harness->isShown("emojiCategoryTabs"));

    harness->click(cellOf("😂"));
    harness->click(cellOf("😀"));
    QQuickItem *panel = harness->find("panel");
    EXPECT_EQ(panel->property("picked").toStringList(), QStringList({"😂", "😀"}));

    // A search with no result says so in Russian and hides the tabs.
    harness->find("emojiSearch")->setProperty("text", "");
    harness->find("emojiSearch")->forceActiveFocus();
    for (const char *c : {"z", "z"}) QTest::keyClick(harness->window(), *c);
    clock.advance(250ms);
    harness->settle();
    EXPECT_FALSE(harness->isShown("emojiCategoryTabs"));
    EXPECT_TRUE(harness->isShown("emojiNotFound"));
    EXPECT_EQ(harness->property("emojiNotFound", "text").toString(), QStringLiteral("Эмодзи не найдены"));

    harness->click("emojiSearchClear");
    harness->settle();
    EXPECT_TRUE(harness->isShown("emojiCategoryTabs"));
    EXPECT_FALSE(harness->isShown("emojiNotFound"));
    EXPECT_TRUE(cellOf("😀"));
    harness->saveForReview("emoji-input-panel");
}

TEST_F(EmojiPickerViews, TheReactionSheetClosesBeforeItHandsOutTheChoice) {
    QQuickItem *root = harness->loadInline(
        "Item { id: host; anchors.fill: parent\n"
        "  property string picked: ''\n"
        "  property bool openWhenPicked: true\n"
        "  function openSheet() { sheet.open() }\n"
        "  EmojiReactionPickerSheet { id: sheet\n"
        "    enter: Transition {}\n    exit: Transition {}\n"
        "    onSelected: emoji => { host.picked = emoji; host.openWhenPicked = sheet.opened } } }",
        QSize(500, 600));
    ASSERT_TRUE(root) << harness->errors().toStdString();
    QMetaObject::invokeMethod(root, "openSheet");
    harness->settle();
    EXPECT_EQ(harness->property("emojiSearch", "placeholderText").toString(), QStringLiteral("Search emoji…"));
    harness->saveForReview("emoji-reaction-sheet");

    harness->click(cellOf("😂"));
    harness->settle();
    EXPECT_EQ(root->property("picked").toString(), QStringLiteral("😂"));
    EXPECT_FALSE(root->property("openWhenPicked").toBool());
}

// A grid drawn as colour glyphs in the window held the whole window for seconds the first time the
// sheet opened (every glyph scaled and uploaded while the frame was prepared): the bar had gone and
// no sheet showed. The cells now show pictures made off the UI thread.
TEST_F(EmojiPickerViews, TheSheetsEmojiArePicturesMadeOffTheWindowThread) {
    QQuickItem *root = harness->loadInline("Item { anchors.fill: parent\n"
                                           "  function openSheet() { sheet.open() }\n"
                                           "  EmojiReactionPickerSheet { id: sheet; enter: Transition {} } }",
                                           QSize(500, 600));
    ASSERT_TRUE(root) << harness->errors().toStdString();
    QMetaObject::invokeMethod(root, "openSheet");
    harness->settle();
    for (const QString &emoji : {QStringLiteral("😀"), QStringLiteral("😂")}) {
        QQuickItem *cell = cellOf(emoji);
        ASSERT_TRUE(cell) << emoji.toStdString();
        QQuickItem *picture = nullptr;
        for (QQuickItem *child : cell->childItems())
            if (child->objectName() == "emojiPicture") picture = child;
        ASSERT_TRUE(picture) << emoji.toStdString();
        EXPECT_TRUE(picture->property("asynchronous").toBool());
        EXPECT_EQ(picture->property("source").toUrl(), QUrl(EmojiImageProvider::sourceFor(emoji)));
        // The picture arrives from its loading thread and is drawn at the cell's size.
        EXPECT_TRUE(QTest::qWaitFor([picture] { return picture->property("status").toInt() != 2; }, 5000));
        EXPECT_EQ(picture->property("status").toInt(), 1) << "ready";
        EXPECT_GT(picture->implicitWidth(), 0);
    }
    // No text in the grid draws an emoji glyph itself.
    QList<QQuickItem *> items{harness->find("emojiGrid")};
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items.at(i)->inherits("QQuickText")) {
            EXPECT_NE(items.at(i)->property("font").value<QFont>().family(), QStringLiteral("Noto Color Emoji"));
        }
        items += items.at(i)->childItems();
    }
    harness->saveForReview("emoji-reaction-sheet-pictures");
}
