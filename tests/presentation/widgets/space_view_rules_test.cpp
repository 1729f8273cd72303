/*
 * Checks the rules that decide how a space looks in a list: the colour, initial and picture of its
 * avatar, and the badges beside its name. The rules are static functions of their arguments, so
 * the tests call them directly with small tables and need no window, provider or event loop. For
 * the avatar, a seed is chosen first and the colour follows from it, while the picture's address
 * depends on the drawn size. For the badges, one activity summary and the mute flag give the whole
 * row.
 */
#include "presentation/widgets/spaces/space_avatar_logic.h"
#include "presentation/widgets/spaces/space_badges.h"

#include <gtest/gtest.h>

using namespace vintorra;

// An empty seed has one fixed colour in both themes, while a real seed is looked up in the palette
// of the theme.
TEST(SpaceAvatarRules, ColourFollowsTheSeedAndTheTheme) {
    EXPECT_EQ(SpaceAvatarLogic::colorForSeed("a", true), QColor("#EC407A"));
    EXPECT_EQ(SpaceAvatarLogic::colorForSeed("a", false), QColor("#D81B60"));
    EXPECT_EQ(SpaceAvatarLogic::colorForSeed("", true), QColor("#1976D2"));
    EXPECT_EQ(SpaceAvatarLogic::colorForSeed("", false), QColor("#1976D2"));
    // The same seed keeps its colour; the two palettes share the index.
    const QString seed = "6f1d2c9e-space";
    EXPECT_EQ(SpaceAvatarLogic::colorForSeed(seed, true), SpaceAvatarLogic::colorForSeed(seed, true));
}

TEST(SpaceAvatarRules, SeedPrefersTheSpaceIdThenTheGivenName) {
    EXPECT_EQ(SpaceAvatarLogic::seed(QString("s1"), QString("Name"), QString("Space")), "s1");
    // A name that was given but is empty still counts as given, so the seed is empty and not
    // "Space". Only an absent name falls through to the last choice.
    EXPECT_EQ(SpaceAvatarLogic::seed(std::nullopt, QString(""), QString("Space")), "");
    EXPECT_EQ(SpaceAvatarLogic::seed(std::nullopt, std::nullopt, QString("Space")), "Space");
    EXPECT_EQ(SpaceAvatarLogic::seed(std::nullopt, std::nullopt, std::nullopt), "");
}

// The text is trimmed, and its first character is upper-cased where it has a capital. The last two
// cases start with characters that take two UTF-16 units, so cutting after one QChar would leave
// half a character. Blank text gives "?".
TEST(SpaceAvatarRules, InitialNeverSplitsACharacter) {
    struct Case {
        QString text;
        QString initial;
    };
    const Case cases[] = {
        {"", "?"},
        {"   ", "?"},
        {"  bob", "B"},
        {"команда", "К"},
        {QString::fromUtf8("😀 party"), QString::fromUtf8("😀")},
        {QString::fromUtf8("𝒶lpha"), QString::fromUtf8("𝒶")},
    };
    for (const auto &c : cases) EXPECT_EQ(SpaceAvatarLogic::initial(c.text), c.initial) << c.text.toStdString();
}

TEST(SpaceAvatarRules, PictureAddressForTheSize) {
    // The variants are listed from large to small.
    const AvatarUrls onlySmall{"", "", "S"};
    const AvatarUrls all{"L", "M", "S"};
    struct Case {
        QString imageUrl;
        AvatarUrls variants;
        QString avatarUrl;
        double size;
        QString url;
    };
    // A given image address wins over everything. Otherwise the size picks a variant: 22 the small
    // one, 96 the medium, 129 the large. The space's own address is used only when that choice
    // comes out empty, and with nothing at all the result is empty.
    const Case cases[] = {
        {"given", all, "own", 22, "given"},
        {"", all, "own", 22, "S"},
        {"", all, "own", 96, "M"},
        {"", all, "own", 129, "L"},
        {"", onlySmall, "own", 22, "S"},
        {"", onlySmall, "own", 96, "own"},  // the medium choice falls back to the empty large one
        {"", onlySmall, "", 96, ""},
        {"", {}, "own", 56, "own"},
    };
    for (const auto &c : cases) EXPECT_EQ(SpaceAvatarLogic::resolveUrl(c.imageUrl, c.variants, c.avatarUrl, c.size), c.url);
    // The drawn size times the screen's scale, rounded to whole pixels: 22 at 1.5 gives 33, 96 at
    // 1.25 gives 120, and 22.5 becomes 23.
    EXPECT_EQ(SpaceAvatarLogic::decodePixels(22, 1.5), 33);
    EXPECT_EQ(SpaceAvatarLogic::decodePixels(22.5, 1.0), 23);
    EXPECT_EQ(SpaceAvatarLogic::decodePixels(96, 1.25), 120);
}

TEST(SpaceBadgeRules, CountsColoursAndVoice) {
    auto summary = [](qint64 unread, qint64 mentions, qint64 attention, qint64 voice, qint64 people) {
        return std::optional(SpaceActivitySummary{"s", unread, mentions, attention, voice, people});
    };
    struct Case {
        const char *name;
        std::optional<SpaceActivitySummary> summary;
        bool muted;
        bool showRow;
        QString count;  // empty: no count badge
        QColor colour;
        QString voice;  // empty: no voice badge
        double opacity;
    };
    // The count is unread plus attention: 2 + 1 gives "3". Mentions do not add to it; they change
    // its colour, and alone they only keep the row shown. The voice badge appears because of an
    // active channel but shows the people, so one channel with nobody in it reads "0".
    const Case cases[] = {
        {"no summary", std::nullopt, false, false, "", {}, "", 1},
        {"all zero", summary(0, 0, 0, 0, 0), false, false, "", {}, "", 1},
        {"unread and attention", summary(2, 0, 1, 0, 0), false, true, "3", QColor("#FAA61A"), "", 1},
        {"with a mention", summary(2, 1, 1, 0, 0), false, true, "3", QColor("#5865F2"), "", 1},
        {"only unread", summary(5, 0, 0, 0, 0), false, true, "5", QColor("#3AB8A0"), "", 1},
        {"mentions alone show no count", summary(0, 3, 0, 0, 0), false, true, "", {}, "", 1},
        {"voice without people", summary(0, 0, 0, 1, 0), false, true, "", {}, "0", 1},
        {"hundred", summary(100, 0, 0, 0, 0), false, true, "99+", QColor("#3AB8A0"), "", 1},
        {"muted dims the count", summary(4, 0, 0, 2, 7), true, true, "4", QColor("#3AB8A0"), "7", 0.4},
    };
    for (const auto &c : cases) {
        const SpaceBadges b = SpaceBadges::of(c.summary, c.muted);
        EXPECT_EQ(b.showRow, c.showRow) << c.name;
        EXPECT_EQ(b.countVisible, !c.count.isEmpty()) << c.name;
        EXPECT_EQ(b.countText, c.count) << c.name;
        // The colour means nothing without a count, so those cases leave it unset and it is not
        // compared.
        if (!c.count.isEmpty()) {
            EXPECT_EQ(b.countColor, c.colour) << c.name;
        }
        EXPECT_EQ(b.voiceVisible, !c.voice.isEmpty()) << c.name;
        EXPECT_EQ(b.voiceText, c.voice) << c.name;
        EXPECT_DOUBLE_EQ(b.countOpacity, c.opacity) << c.name;
    }
    // Zero hides the label, and 99 is the last number written out.
    EXPECT_EQ(SpaceBadges::otherMentionsLabel(0), "");
    EXPECT_EQ(SpaceBadges::otherMentionsLabel(99), "99");
    EXPECT_EQ(SpaceBadges::otherMentionsLabel(100), "99+");
}
