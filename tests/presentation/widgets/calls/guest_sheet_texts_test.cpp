// The words of the guest sheets: settings summary, uses, invitation, initials and waiting times.
#include "presentation/widgets/calls/guest_sheet_texts.h"

#include <gtest/gtest.h>

using namespace vintorra;

namespace {

TEST(GuestSheetTexts, TheSettingsSummaryNamesKnownLifetimesAndTheUseLimit) {
    // Known lifetimes are named in days, 10080 / 1440 = 7, except that one day reads as "24ч"; 90
    // is not among them and stays in minutes. A limit of 99 is still spelled out, while 100 and
    // 150 read as no limit.
    struct Case {
        qint64 ttl;
        qint64 uses;
        QString text;
    };
    const QList<Case> cases = {
        {43200, 100, "30 дн. · без лимита"},
        {1440, 1, "24ч · 1 раз"},
        {10080, 99, "7 дн. · 99 раз"},
        {90, 150, "90м · без лимита"},
    };
    for (const Case &c : cases) EXPECT_EQ(guestInviteSettingsSummary(c.ttl, c.uses), c.text) << c.ttl << " " << c.uses;
    EXPECT_EQ(guestLinkUsesText(1, 1), "1/1");
    EXPECT_EQ(guestLinkUsesText(3, 100), "3/∞");
}

TEST(GuestSheetTexts, TheInvitationLeavesOutTheLinesItHasNoValueFor) {
    GuestInviteLinkEntity link;
    link.joinUrl = "https://calls.example/join/t1";
    link.expiresAt = QDateTime(QDate(2026, 3, 5), QTime(14, 30));
    link.label = "Собеседование";
    // The expected date is formatted through the same locale, so the exact spelling of the month
    // does not matter here; the last check makes sure that it is Russian and the right day.
    const QString tail = "Перейдите по ссылке: https://calls.example/join/t1\nСсылка действительна до " +
                         QLocale("ru").toString(link.expiresAt, "d MMM, HH:mm") + ".";
    EXPECT_EQ(guestInvitationText(link, QString("Команда")),
              "Собеседование\nВас приглашают на звонок в «Команда».\n" + tail);
    EXPECT_EQ(guestInvitationText(link, std::nullopt), "Собеседование\n" + tail);
    link.label = QString();
    // With neither label nor space the text starts at the link, with no blank lines left in front.
    EXPECT_EQ(guestInvitationText(link, std::nullopt), tail);
    EXPECT_TRUE(tail.contains("5 мар")) << tail.toStdString();
}

TEST(GuestSheetTexts, ALinkRowShowsItsLabelUsesAndDay) {
    GuestInviteLinkEntity link;
    link.expiresAt = QDateTime(QDate(2026, 1, 20), QTime(9, 0));
    link.maxUses = 100;
    link.usesCount = 3;
    // An empty label is replaced by the general word "Ссылка".
    EXPECT_EQ(guestLinkRowText(link), "Ссылка · 3/∞ · до " + QLocale("ru").toString(link.expiresAt, "d MMM"));
    link.label = "Демо";
    EXPECT_TRUE(guestLinkRowText(link).startsWith("Демо · 3/∞ · до 20 "));
}

TEST(GuestSheetTexts, InitialsComeFromTheFirstAndLastWord) {
    // Middle words are skipped, and runs of spaces or tabs separate words. A single word gives one
    // letter, and a name without words gives "?".
    struct Case {
        QString name;
        QString initials;
    };
    const QList<Case> cases = {
        {"  анна   мария  петрова ", "АП"}, {"борис", "Б"}, {"", "?"}, {"   ", "?"}, {"x\ty", "XY"},
    };
    for (const Case &c : cases) EXPECT_EQ(guestInitials(c.name), c.initials) << c.name.toStdString();
}

TEST(GuestSheetTexts, TheWaitingTimeIsCountedInWholeMinutesThenHours) {
    const QDateTime now(QDate(2026, 1, 15), QTime(12, 0), Qt::UTC);
    struct Case {
        // Started minutes and hours are cut off: 59 seconds are not yet a minute, and 61 minutes
        // read as one hour. A negative value puts the arrival in the future and reads as just now.
        qint64 secondsAgo;
        QString text;
    };
    const QList<Case> cases = {
        {59, "только что"}, {60, "1 мин назад"}, {59 * 60, "59 мин назад"}, {61 * 60, "1 ч назад"}, {-30, "только что"},
    };
    for (const Case &c : cases) EXPECT_EQ(guestWaitTimeText(now.addSecs(-c.secondsAgo), now), c.text) << c.secondsAgo;
}

} // namespace
