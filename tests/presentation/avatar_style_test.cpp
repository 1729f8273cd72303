/*
 * Checks how an avatar is derived from a name, a seed and a set of picture addresses. The
 * functions are static and are tested through fixed inputs and results. The colour tests pin both
 * the hash and the order of the palettes, since changing either would give existing users another
 * colour.
 */
#include "presentation/utils/avatar_style.h"

#include <gtest/gtest.h>

using namespace vintorra;

namespace {

TEST(AvatarStyle, Initials) {
    // Initials come from the first and last words, so "maria" is skipped; blank names give "?",
    // and upper-casing also covers accented and Cyrillic letters.
    const std::pair<QString, QString> cases[] = {
        {"  anna   maria  smith ", "AS"}, {"bob", "B"}, {"", "?"}, {"   ", "?"}, {"élodie durand", "ÉD"},
        {"иван петров", "ИП"},
    };
    for (const auto &[name, expected] : cases) EXPECT_EQ(AvatarStyle::initials(name), expected) << name.toStdString();
}

TEST(AvatarStyle, SeedColourIsFnv1aOverCodeUnits) {
    // FNV-1a of the empty seed is the offset basis 2166136261, which is 1 modulo 12.
    EXPECT_EQ(AvatarStyle::colorForSeed("", true), QColor(0xD98970U));
    EXPECT_EQ(AvatarStyle::colorForSeed("", false), QColor(0xA8826AU));
    // "a": (2166136261 ^ 97) * 16777619 mod 2^32 = 3826002220, which is 4 modulo 12.
    EXPECT_EQ(AvatarStyle::colorForSeed("a", true), QColor(0x8A9DAEU));
    EXPECT_EQ(AvatarStyle::colorForSeed("a", false), QColor(0x7D7AA8U));
}

TEST(AvatarStyle, SameSeedSamePositionInBothThemes) {
    const QList<QRgb> dark = {0x6E8FD6, 0xD98970, 0x5FB39A, 0xC78BCE, 0x8A9DAE, 0xE0A96D,
                              0x7FA7C2, 0xB4B869, 0x9D8ED1, 0xD682A3, 0x68B7C4, 0x8DB88E};
    const QList<QRgb> light = {0x4A7FA8, 0xA8826A, 0x6B8A72, 0xB08860, 0x7D7AA8, 0xA87A8C,
                               0x5F9A8F, 0xB09C5A, 0x8C8FA8, 0x9E7DA0, 0x6A9BB0, 0x8F7A5C};
    for (const QString seed : {"user-1", "user-2", "0d2c7e4a-9f", "Анна"}) {
        // rgb() includes the opaque alpha byte, which the table entries lack, so it is masked off
        // before the search.
        const auto d = dark.indexOf(AvatarStyle::colorForSeed(seed, true).rgb() & 0xFFFFFF);
        const auto l = light.indexOf(AvatarStyle::colorForSeed(seed, false).rgb() & 0xFFFFFF);
        // A colour missing from both lists would give -1 twice and pass as equal; this stops that.
        ASSERT_GE(d, 0);
        EXPECT_EQ(d, l) << seed.toStdString();
        EXPECT_EQ(AvatarStyle::colorForSeed(seed, true).alpha(), 255);
    }
}

TEST(AvatarStyle, PictureUrlFallsBackToTheSingleAddress) {
    EXPECT_EQ(AvatarStyle::pictureUrl("single", "", "", "", 40), "single");
    // With every size present, 40 picks the small picture and 100 the medium one.
    EXPECT_EQ(AvatarStyle::pictureUrl("single", "L", "M", "S", 40), "S");
    EXPECT_EQ(AvatarStyle::pictureUrl("single", "L", "M", "S", 100), "M");
    EXPECT_EQ(AvatarStyle::pictureUrl("", "L", "", "", 40), "L");
}

} // namespace
