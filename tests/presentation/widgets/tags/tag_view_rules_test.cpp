/*
 * Checks the free functions in tagviews and membertexts that turn plain values into the colours,
 * lists and Russian texts of the tag and member widgets. The tests share no state: each one feeds
 * literal input to a function and compares the whole result. Where many inputs follow one rule,
 * the rows sit in a local Case table and the failing input is printed with the mismatch. Three
 * small builders make the items and tags, and read names back for the list comparisons.
 */
#include "presentation/widgets/spaces/member_texts.h"
#include "presentation/widgets/tags/tag_view_rules.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace vintorra;

namespace {

// The label repeats the code, so an item can be told by its code alone. By default it may be
// assigned to a tag and is not granted.
SpacePermissionItem item(const char *code, const char *group, bool assignable = true, bool granted = false) {
    SpacePermissionItem i;
    i.code = QString::fromLatin1(code);
    i.label = i.code;
    i.group = QString::fromLatin1(group);
    i.assignableToTag = assignable;
    i.granted = granted;
    return i;
}

SpaceTag tag(const char *id, const QString &name) {
    SpaceTag t;
    t.id = QString::fromLatin1(id);
    t.name = name;
    return t;
}

// Keeps the order of the input, so comparing the result checks sorting as well as filtering.
QStringList tagNamesOf(const QList<SpaceTag> &tags) {
    QStringList out;
    for (const SpaceTag &t : tags) out.append(t.name);
    return out;
}

} // namespace

// chipColor trims the text and then wants exactly "#" and six hex digits in either case. Seven
// digits short or long makes no difference: whatever breaks the form gives the one fallback
// colour.
TEST(TagViewRules, ChipColourFallsBackForAnythingButSixDigits) {
    struct Case {
        const char *color;
        QColor expected;
    };
    const QColor fallback(0x2B, 0xA9, 0xB3);
    // "#3B82F6FF" must not be cut down to its first six digits, and "#GG0000" has the right length
    // but no hex value, so both end at the fallback.
    const Case cases[] = {
        {"#3B82F6", QColor(0x3B, 0x82, 0xF6)}, {" #3b82f6 ", QColor(0x3B, 0x82, 0xF6)}, {"#12345", fallback},
        {"", fallback},                      {"3B82F6", fallback},                     {"#3B82F6FF", fallback},
        {"#GG0000", fallback},
    };
    for (const Case &c : cases) EXPECT_EQ(tagviews::chipColor(QString::fromLatin1(c.color)), c.expected) << c.color;

    // The pickers read more loosely: the first "#" is optional and the lowest 24 bits count.
    EXPECT_EQ(tagviews::parseHexColor(" 12345 "), QColor(0x01, 0x23, 0x45));
    // 0xFF3B82F6 keeps only its lowest 24 bits, 0x3B82F6, so the leading FF is dropped. In the
    // same way "12345" above reads as 0x012345, which gives 01, 23 and 45.
    EXPECT_EQ(tagviews::parseHexColor("#FF3B82F6"), QColor(0x3B, 0x82, 0xF6));
    EXPECT_EQ(tagviews::parseHexColor("blue"), fallback);
    // An empty colour gives the icon an accent of its own, not the fallback that chips and pickers
    // use.
    EXPECT_EQ(tagviews::iconAccent(""), QColor(0x58, 0x65, 0xF2));
    EXPECT_EQ(tagviews::iconAccent("#22C55E"), QColor(0x22, 0xC5, 0x5E));
}

// Keys match without regard to case, and a key may map to another name, as "MEGAPHONE" does to
// "campaign". Unknown and empty keys both end at "label", so a tag still gets an icon.
TEST(TagViewRules, IconKeysAreReadInAnyCase) {
    EXPECT_EQ(tagviews::resolveIcon("Shield"), "shield");
    EXPECT_EQ(tagviews::resolveIcon("MEGAPHONE"), "campaign");
    EXPECT_EQ(tagviews::resolveIcon("rocket"), "label");
    EXPECT_EQ(tagviews::resolveIcon(""), "label");
    EXPECT_EQ(tagviews::iconSet().size(), 5);
}

// The palette has 12 fixed entries. A chosen colour that is among them in any case adds nothing;
// one that is not goes in front as it was written, which makes 13 and moves the others down by
// one.
TEST(TagViewRules, PaletteShowsAForeignColourInFront) {
    struct Case {
        const char *chosen;
        qsizetype size;
        const char *first;
        int marked;  // index of the marked entry, -1: none
    };
    const Case cases[] = {
        {"", 12, "#EF4444", -1},
        {"#ef4444", 12, "#EF4444", 0},
        {"#78716c", 12, "#EF4444", 11},
        {"#123abc", 13, "#123abc", 0},
    };
    for (const Case &c : cases) {
        const QStringList entries = tagviews::paletteEntries(QString::fromLatin1(c.chosen));
        EXPECT_EQ(entries.size(), c.size) << c.chosen;
        EXPECT_EQ(entries.first(), QString::fromLatin1(c.first)) << c.chosen;
        // The loop does not stop at the first match, so a second entry equal to the chosen colour
        // would shift the index and fail the row.
        int marked = -1;
        for (int i = 0; i < entries.size(); ++i)
            if (tagviews::isChosenColor(entries.at(i), QString::fromLatin1(c.chosen))) marked = i;
        EXPECT_EQ(marked, c.marked) << c.chosen;
    }
    // A tap on the chosen colour clears it; on another colour takes it as listed.
    EXPECT_EQ(tagviews::colorAfterTap("#ef4444", "#EF4444"), "");
    EXPECT_EQ(tagviews::colorAfterTap("#EF4444", "#F97316"), "#F97316");
    EXPECT_EQ(tagviews::colorAfterTap("", "#F97316"), "#F97316");
}

// Items that cannot be assigned are dropped before grouping, and the groups come sorted by name
// with the empty name first. Here six items lose "hidden" and leave "", "a" and "b", though "b"
// came first in the input.
TEST(TagViewRules, ToggleListGroupsAssignableItemsByGroupName) {
    const QList<SpacePermissionItem> items = {item("b1", "b"), item("a1", "a"), item("hidden", "a", false), item("b2", "b"),
                                              item("none", ""), item("a2", "a")};
    const auto groups = tagviews::groupPermissions(items);
    // Stops the test on a wrong count, because the lines below index the first three groups.
    ASSERT_EQ(groups.size(), 3);
    EXPECT_EQ(groups[0].name, "");
    EXPECT_EQ(groups[1].name, "a");
    EXPECT_EQ(groups[2].name, "b");
    QStringList aCodes;
    for (const auto &i : groups[1].items) aCodes.append(i.code);
    EXPECT_EQ(aCodes, (QStringList{"a1", "a2"}));
    // A group whose only item was dropped does not appear at all, not even as an empty heading.
    EXPECT_TRUE(tagviews::groupPermissions({item("x", "g", false)}).isEmpty());

    // Read-only switches also show what the user was granted; editable ones only the selection.
    const SpacePermissionItem granted = item("space:manage", "g", true, true);
    EXPECT_TRUE(tagviews::permissionOn(granted, {}, true));
    EXPECT_FALSE(tagviews::permissionOn(granted, {}, false));
    EXPECT_TRUE(tagviews::permissionOn(granted, {"space:manage"}, false));
    // Switching on appends at the end, switching on a code already present changes nothing, and
    // switching off removes it while the rest keep their order.
    EXPECT_EQ(tagviews::toggledPermissions({"a", "b"}, "c", true), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(tagviews::toggledPermissions({"a", "b"}, "a", true), (QStringList{"a", "b"}));
    EXPECT_EQ(tagviews::toggledPermissions({"a", "b"}, "a", false), (QStringList{"b"}));
}

TEST(TagViewRules, PanelAndAssignerTexts) {
    EXPECT_EQ(tagviews::deleteTagQuestion("Дизайн", 0), "Тег \"Дизайн\" будет удалён.");
    EXPECT_EQ(tagviews::deleteTagQuestion("Дизайн", 3),
              "Тег \"Дизайн\" назначен 3 участник(ам). Удаление снимет тег и связанные права.");
    // The line needs both a limit above zero and the last argument set; otherwise it is empty.
    EXPECT_EQ(tagviews::tagLimitLine(3, 20, true), "Лимит тегов: 3/20");
    EXPECT_EQ(tagviews::tagLimitLine(3, 0, true), "");
    EXPECT_EQ(tagviews::tagLimitLine(3, 20, false), "");

    // Candidates are the tags not yet assigned, sorted by name without regard to case. A
    // case-sensitive sort would put "ALPINE" ahead of "Alpha", which the expected lists rule out.
    const QList<SpaceTag> all = {tag("1", "beta"), tag("2", "Alpha"), tag("3", "ALPINE"), tag("4", "gamma")};
    EXPECT_EQ(tagNamesOf(tagviews::candidateTags(all, {"4"}, "")), (QStringList{"Alpha", "ALPINE", "beta"}));
    // The query is trimmed and matched in any case: " ALP " becomes "alp" and leaves two of the
    // four tags.
    EXPECT_EQ(tagNamesOf(tagviews::candidateTags(all, {}, " ALP ")), (QStringList{"Alpha", "ALPINE"}));
    EXPECT_TRUE(tagviews::candidateTags(all, {"1", "2", "3", "4"}, "").isEmpty());
    // The first argument is the number of tags found. The text appears only for zero found and a
    // query that is not blank, and it quotes the trimmed query.
    EXPECT_EQ(tagviews::notFoundLine(0, " zz "), "Тег \"zz\" не найден");
    EXPECT_EQ(tagviews::notFoundLine(0, ""), "");
    EXPECT_EQ(tagviews::notFoundLine(2, "a"), "");
}

// The last two digits decide first: 11 to 14 take "участников". Otherwise a last digit of 1 takes
// "участник", 2 to 4 take "участника" and the rest "участников". So 101 is singular but 111 is
// not. With more members to load the form is fixed, hence "1+ участников".
TEST(MemberTexts, CountsUseTheRussianPlural) {
    struct Case {
        qint64 n;
        bool hasMore;
        const char *text;
    };
    const Case cases[] = {
        {1, false, "1 участник"},     {21, false, "21 участник"},   {101, false, "101 участник"},
        {2, false, "2 участника"},    {22, false, "22 участника"},  {104, false, "104 участника"},
        {0, false, "0 участников"},   {5, false, "5 участников"},   {11, false, "11 участников"},
        {12, false, "12 участников"}, {14, false, "14 участников"}, {25, false, "25 участников"},
        {111, false, "111 участников"}, {100, true, "100+ участников"}, {1, true, "1+ участников"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(membertexts::membersCountText(c.n, c.hasMore), QString::fromUtf8(c.text)) << c.n;
    // Zero gives an empty text instead of "0", and 99 is still written out in full.
    EXPECT_EQ(membertexts::badgeCount(0), "");
    EXPECT_EQ(membertexts::badgeCount(99), "99");
    EXPECT_EQ(membertexts::badgeCount(120), "99+");
}

TEST(MemberTexts, AppBarAndSearchHint) {
    const membertexts::SpaceTitle none;
    // The padding shows which texts trim: the title and subtitle drop the spaces around the name,
    // while the tooltip and the semantic label keep them. The second field is trimmed in the
    // tooltip too.
    const membertexts::SpaceTitle space{QString(" Vintorra "), QString(" Клиент ")};
    const membertexts::SpaceTitle blank{QString("  "), QString()};
    const QString count = membertexts::membersCountText(100, true);
    EXPECT_EQ(membertexts::appBarTitle(none), "Участники");
    EXPECT_EQ(membertexts::appBarTitle(blank), "Участники");
    EXPECT_EQ(membertexts::appBarTitle(space), "Vintorra");
    // Without a space the subtitle stays empty even though a count is passed. A blank name
    // differs: the title falls back as for no space, but the subtitle still shows the count.
    EXPECT_EQ(membertexts::appBarSubtitle(none, count), "");
    EXPECT_EQ(membertexts::appBarSubtitle(space, count), "Участники · 100+ участников · Клиент");
    EXPECT_EQ(membertexts::appBarSubtitle(blank, count), "Участники · 100+ участников");
    EXPECT_EQ(membertexts::appBarTooltip(space, count), " Vintorra \n100+ участников\nКлиент");
    EXPECT_EQ(membertexts::appBarSemanticLabel(none, count), "Участники");
    EXPECT_EQ(membertexts::appBarSemanticLabel(space, count), " Vintorra . Участники. 100+ участников");

    // The length is taken after trimming, so "  a " counts as one character and gets the hint.
    // Nothing typed, or only spaces, gets none.
    EXPECT_EQ(membertexts::searchHint("a"), "Введите минимум 2 символа");
    EXPECT_EQ(membertexts::searchHint("  a "), "Введите минимум 2 символа");
    EXPECT_EQ(membertexts::searchHint("ab"), "");
    EXPECT_EQ(membertexts::searchHint("   "), "");
}

TEST(MemberTexts, LocalTimeInTheMembersZone) {
    // A fixed moment in January, so New York is on winter time, UTC-5: 09:05 becomes 04:05. A
    // summer date would give 05:05 and break that row.
    const QDateTime now(QDate(2026, 1, 15), QTime(9, 5), QTimeZone::utc());
    struct Case {
        const char *zone;
        const char *time;
    };
    // Moscow is UTC+3 and Vladivostok UTC+10. An empty, blank or unknown zone gives a dash, not
    // the time in UTC or in the zone of the machine.
    const Case cases[] = {
        {"Europe/Moscow", "12:05"}, {"Asia/Vladivostok", "19:05"}, {"America/New_York", "04:05"},
        {"", "—"},                  {"  ", "—"},                    {"Mars/Olympus", "—"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(membertexts::localTime(QString::fromLatin1(c.zone), now), QString::fromUtf8(c.time)) << c.zone;
}

// Online members come first, and each half is sorted by name. Борис (4) and Юрий (3) are online,
// then follow Анна (2) and вера (1), which gives 4, 3, 2, 1.
TEST(MemberTexts, MentionSheetPutsOnlineMembersFirst) {
    auto member = [](const char *id, const char *name) {
        SpaceMember m;
        m.userId = QString::fromLatin1(id);
        m.rawDisplayName = QString::fromUtf8(name);
        return m;
    };
    const QList<SpaceMember> members = {member("1", "вера"), member("2", "Анна"), member("3", "Юрий"), member("4", "Борис")};
    const auto ordered = membertexts::mentionSheetOrder(members, [](const QString &id) { return id == "3" || id == "4"; });
    QStringList ids;
    for (const SpaceMember &m : ordered) ids.append(m.userId);
    EXPECT_EQ(ids, (QStringList{"4", "3", "2", "1"}));
}
