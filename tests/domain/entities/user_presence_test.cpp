/*
 * Checks UserPresence: reading it from JSON, comparing it, its text form, and the Russian "last
 * seen" phrase shown for it. The phrase is worked out from the online flag, the optional last-seen
 * time and a current time passed in by the caller, which keeps the results independent of the real
 * clock.
 */
#include "domain/entities/user_presence.h"

#include "json_helpers.h"

#include <gtest/gtest.h>

using namespace vintorra;
using vintorra::testing::jsonObject;

TEST(UserPresence, ReadsFieldsAndDefaults) {
    const auto p = UserPresence::fromJson(jsonObject(R"({"user_id": "u1", "online": true, "last_seen": "2026-01-15T11:00:00Z"})"));
    EXPECT_EQ(p.userId, "u1");
    EXPECT_TRUE(p.online);
    ASSERT_TRUE(p.lastSeen.has_value());
    EXPECT_EQ(p.lastSeen->toUTC(), QDateTime(QDate(2026, 1, 15), QTime(11, 0), Qt::UTC));

    const auto empty = UserPresence::fromJson({});
    EXPECT_EQ(empty, (UserPresence{"", false, std::nullopt}));
    // A text that is no date reads as no last-seen time and does not fail the record, unlike the
    // wrong kind of value in online on the next line.
    EXPECT_FALSE(UserPresence::fromJson(jsonObject(R"({"last_seen": "yesterday"})")).lastSeen.has_value());
    EXPECT_THROW(UserPresence::fromJson(jsonObject(R"({"online": "yes"})")), json::JsonTypeError);
}

TEST(UserPresence, EqualityUsesAllFieldsAndTextFormNamesThem) {
    const QDateTime t(QDate(2026, 1, 15), QTime(11, 0), Qt::UTC);
    // Equality covers the whole record, not just the id, so a change of one second or of the
    // online flag makes two presences differ.
    EXPECT_EQ((UserPresence{"u1", false, t}), (UserPresence{"u1", false, t}));
    EXPECT_NE((UserPresence{"u1", false, t}), (UserPresence{"u1", true, t}));
    EXPECT_NE((UserPresence{"u1", false, t}), (UserPresence{"u1", false, t.addSecs(1)}));
    EXPECT_EQ((UserPresence{"u1", true, std::nullopt}).toString(), "UserPresence(userId: u1, online: true, lastSeen: null)");
}

TEST(UserPresence, LastSeenText) {
    const QDateTime now(QDate(2026, 6, 15), QTime(12, 0), Qt::UTC);
    struct Case {
        std::optional<QDateTime> lastSeen;
        bool online;
        QString expected;
    };
    // Being online wins over any time. Ages are cut to whole units: 90 seconds give 1 minute, 13
    // days give one week, and 20 days give 2 weeks. Twenty-five hours already read as yesterday.
    // Forty days before 15 June is 6 May, shown without a year because the year is the current
    // one, while the 2025 date carries its year. The 2019 date falls back to the plain offline
    // text, the same as no time at all.
    const std::vector<Case> cases = {
        {now.addSecs(-5), true, "В сети"},
        {std::nullopt, false, "Не в сети"},
        {now.addSecs(-30), false, "Только что"},
        {now.addSecs(120), false, "Только что"},  // clock ahead of ours
        {now.addSecs(-90), false, "1 мин назад"},
        {now.addSecs(-59 * 60), false, "59 мин назад"},
        {now.addSecs(-3 * 3600), false, "3 ч назад"},
        {now.addSecs(-25 * 3600), false, "Вчера"},
        {now.addDays(-4), false, "4 дн назад"},
        {now.addDays(-13), false, "Неделю назад"},
        {now.addDays(-20), false, "2 нед назад"},
        {now.addDays(-40), false, "6 май"},
        {QDateTime(QDate(2025, 3, 5), QTime(9, 0), Qt::UTC), false, "5 мар 2025"},
        {QDateTime(QDate(2019, 12, 31), QTime(9, 0), Qt::UTC), false, "Не в сети"},
    };
    for (const auto &c : cases)
        EXPECT_EQ((UserPresence{"u", c.online, c.lastSeen}).lastSeenText(now), c.expected) << c.expected.toStdString();
}
