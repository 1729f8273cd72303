#include "platform/emoji_data_set.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace vintorra;

namespace {

QString fixturePath() { return QStringLiteral(VINTORRA_TEST_SOURCE_DIR "/platform/fixtures/emoji-test-small.txt"); }

const EmojiDataSet &fixture() {
    static const EmojiDataSet set = EmojiDataSet::load(fixturePath());
    return set;
}

QStringList texts(const QList<Emoji> &emojis) {
    QStringList out;
    for (const Emoji &e : emojis) out.append(e.text);
    return out;
}

} // namespace

TEST(EmojiDataSet, GroupsOfTheFileMapToThePickerCategories) {
    struct Case {
        const char *group;
        std::optional<EmojiCategory> category;
    };
    const Case cases[] = {
        {"Smileys & Emotion", EmojiCategory::smileys},
        {"People & Body", EmojiCategory::smileys},
        {"Animals & Nature", EmojiCategory::animals},
        {"Food & Drink", EmojiCategory::foods},
        {"Activities", EmojiCategory::activities},
        {"Travel & Places", EmojiCategory::travel},
        {"Objects", EmojiCategory::objects},
        {"Symbols", EmojiCategory::symbols},
        {"Flags", EmojiCategory::flags},
        {" Flags ", EmojiCategory::flags},
        // Skin tones and hair styles are parts of other emoji, not emoji to pick.
        {"Component", std::nullopt},
        {"flags", std::nullopt},
        {"Recently Used", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(EmojiDataSet::categoryForGroup(QString::fromUtf8(c.group)), c.category) << c.group;
}

TEST(EmojiDataSet, ListsEachFullyQualifiedEmojiOnceInItsCategoryInFileOrder) {
    const EmojiDataSet &set = fixture();
    struct Case {
        EmojiCategory category;
        QStringList texts;
    };
    const Case cases[] = {
        // People & Body follow the smileys; unqualified forms and skin-tone variants are not listed.
        {EmojiCategory::smileys,
         {"😀", "😃", "😂", "☺️", "😮", "🤔", "❤️", "👀", "👋", "👍", "👩‍💻", "🧑‍💻"}},
        {EmojiCategory::animals, {"🐶", "🐕", "🐕‍🦺", "🔥"}},
        {EmojiCategory::foods, {"☕", "🌭"}},
        {EmojiCategory::activities, {"⚽", "🎉"}},
        {EmojiCategory::travel, {"✈️"}},
        {EmojiCategory::objects, {"💡"}},
        // The line whose code points are not hexadecimal is skipped, the rest of the group kept.
        {EmojiCategory::symbols, {"#️⃣", "💯"}},
        {EmojiCategory::flags, {"🏁", "🇷🇺"}},
    };
    qsizetype total = 0;
    for (const Case &c : cases) {
        EXPECT_EQ(texts(set.category(c.category)), c.texts) << static_cast<int>(c.category);
        total += c.texts.size();
    }
    EXPECT_EQ(set.size(), total);  // nothing from the component group or a group the pickers do not know

    const QList<Emoji> &smileys = set.category(EmojiCategory::smileys);
    EXPECT_EQ(smileys.at(0).name, "grinning face");
    EXPECT_EQ(smileys.at(3).name, "smiling face");
    EXPECT_FALSE(smileys.at(0).hasSkinTones);
    EXPECT_TRUE(smileys.at(8).hasSkinTones);   // waving hand
    EXPECT_TRUE(smileys.at(9).hasSkinTones);   // thumbs up
    EXPECT_FALSE(smileys.at(10).hasSkinTones); // woman technologist
    EXPECT_EQ(set.category(EmojiCategory::flags).at(1).name, "flag: Russia");
}

TEST(EmojiDataSet, SearchMatchesWordBeginningsOfNamesBestFirst) {
    struct Case {
        const char *text;
        QStringList expected;
    };
    const Case cases[] = {
        // The exact name first, then names beginning with the text, then the rest, each in set order.
        {"dog", {"🐕", "🐶", "🐕‍🦺", "🌭"}},
        {"  DoG  ", {"🐕", "🐶", "🐕‍🦺", "🌭"}},
        {"face", {"😂", "😮", "😀", "😃", "☺️", "🤔", "🐶"}},
        {"hot", {"☕", "🌭"}},
        // Every word must begin a word of the name, in any order.
        {"tears joy", {"😂"}},
        {"joy tears", {"😂"}},
        {"grin big", {"😃"}},
        {"grin   big", {"😃"}},
        {"technologist", {"🧑‍💻", "👩‍💻"}},
        {"flag russia", {"🇷🇺"}},
        {"#", {"#️⃣"}},
        // Inside a word is no match.
        {"ace", {}},
        {"og", {}},
        // Only listed emoji are found: no skin-tone component, no variant.
        {"light", {"💡"}},
        {"skin", {}},
        // The emoji itself finds it.
        {"🔥", {"🔥"}},
        {"", {}},
        {"   ", {}},
        {"zebra", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(texts(fixture().search(QString::fromUtf8(c.text))), c.expected) << c.text;
}

TEST(EmojiDataSet, AMissingFileGivesAnEmptySetThatFindsNothing) {
    const EmojiDataSet set = EmojiDataSet::load(QStringLiteral("/nonexistent/emoji-test.txt"));
    EXPECT_TRUE(set.isEmpty());
    EXPECT_TRUE(set.category(EmojiCategory::smileys).isEmpty());
    EXPECT_TRUE(set.search(u"face").isEmpty());
    EXPECT_TRUE(EmojiDataSet::parse("garbage\n; fully-qualified\n1F600 ; fully-qualified # 😀 E1.0 x\n").isEmpty())
        << "an emoji before any group belongs to no category";
}

TEST(EmojiDataSet, TheSystemFileFillsEveryCategory) {
    if (!QFile::exists(EmojiDataSet::systemFilePath())) GTEST_SKIP() << "the unicode-data package is not installed";
    const EmojiDataSet set = EmojiDataSet::load(EmojiDataSet::systemFilePath());
    for (int c = 0; c < kEmojiCategoryCount; ++c)
        EXPECT_GT(set.category(static_cast<EmojiCategory>(c)).size(), 20) << c;
    EXPECT_GT(set.size(), 1500);
    EXPECT_EQ(set.category(EmojiCategory::smileys).first().text, QStringLiteral("😀"));
    // Every key of the default reaction set can be found by the picker's search.
    EXPECT_TRUE(set.search(u"red heart").first().text == QStringLiteral("❤️"));
    EXPECT_TRUE(set.search(u"thumbs up").first().text == QStringLiteral("👍"));
}
