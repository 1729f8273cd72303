/*
 * Checks the wording and input rules behind the invite screens by calling plain functions and
 * value types, with no window, provider or service. Expected texts are the exact Russian strings,
 * so a change of wording has to be made here too. Rules with many inputs run through tables, whose
 * failures print the number or name of the case. Time is passed in or set on the link, so no
 * result depends on the day of the run.
 */
#include "domain/entities/space_invite_link.h"
#include "presentation/widgets/invites/invite_email_form_model.h"
#include "presentation/widgets/invites/invite_flow_page.h"
#include "presentation/widgets/invites/invite_link_form_model.h"
#include "presentation/widgets/invites/invite_link_texts.h"
#include "presentation/widgets/invites/join_requests_tab_model.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace vintorra;

namespace {

SpaceInviteLink inviteLinkWith(std::optional<qint64> maxUses, qint64 uses) {
    SpaceInviteLink link;
    link.maxUses = maxUses;
    link.usesCount = uses;
    return link;
}

} // namespace

// The numbers sit on the edges of the Russian plural rule. The last digit picks the form, so 21
// and 101 read like 1, and 22 like 2, but 11 to 14 take the form of 5, also after a hundred: 112
// ends in 12 and gives "участников". Zero has its own text.
TEST(InviteViewRules, PluralsOfMembersAndTags) {
    struct Case {
        qint64 n;
        const char *members;
        const char *tags;
    };
    const Case cases[] = {
        {0, "Участников пока нет", "Без тегов"}, {1, "1 участник", "1 тег"},       {2, "2 участника", "2 тега"},
        {4, "4 участника", "4 тега"},          {5, "5 участников", "5 тегов"},    {11, "11 участников", "11 тегов"},
        {12, "12 участников", "12 тегов"},     {14, "14 участников", "14 тегов"}, {21, "21 участник", "21 тег"},
        {22, "22 участника", "22 тега"},       {101, "101 участник", "101 тег"},  {111, "111 участников", "111 тегов"},
        {112, "112 участников", "112 тегов"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(inviteflow::membersText(c.n), QString::fromUtf8(c.members)) << c.n;
        EXPECT_EQ(invitelinks::tagCountText(c.n), QString::fromUtf8(c.tags)) << c.n;
    }
}

TEST(InviteViewRules, LinkFactsWithAFixedNow) {
    // Noon in the system's own time zone, so the hours in the expected texts hold on a machine in
    // any zone.
    const QDateTime now(QDate(2026, 3, 10), QTime(12, 0), QTimeZone::systemTimeZone());
    struct Case {
        const char *name;
        std::optional<qint64> maxUses;
        qint64 uses;
        const char *usesText;
    };
    // A limit of 0 means the same as no limit. Without a limit the count is shown against ∞,
    // except that zero uses are written out in words.
    const Case cases[] = {
        {"limit", 10, 3, "3 / 10"},
        {"no limit, no uses", std::nullopt, 0, "0 использований"},
        {"no limit, uses", std::nullopt, 7, "7 / ∞"},
        {"a limit of 0 is none", 0, 7, "7 / ∞"},
    };
    for (const auto &c : cases) EXPECT_EQ(invitelinks::usesText(inviteLinkWith(c.maxUses, c.uses)), QString::fromUtf8(c.usesText)) << c.name;

    SpaceInviteLink link;
    EXPECT_EQ(invitelinks::expiresText(link, now), "Без срока");
    EXPECT_TRUE(invitelinks::isUnrestrictedDirectLink(link));
    link.expiresAt = now.addSecs(-60);
    EXPECT_EQ(invitelinks::expiresText(link, now), "Истекла 10.03");
    // An expiry date alone is enough to make the link restricted, though it still has no use
    // limit, approval or tags.
    link.expiresAt = now.addDays(1);
    EXPECT_EQ(invitelinks::expiresText(link, now), "До 11.03, 12:00");
    EXPECT_FALSE(invitelinks::isUnrestrictedDirectLink(link));

    SpaceInviteLink fresh;
    EXPECT_EQ(invitelinks::activityText(fresh), "Ещё не использовали");
    // The latest fact wins: a last use hides the creation date, which in turn hides the "not used
    // yet" text. 3600 seconds after noon gives 13:00.
    fresh.createdAt = now;
    EXPECT_EQ(invitelinks::activityText(fresh), "Создана 10.03");
    fresh.lastUsedAt = now.addSecs(3600);
    EXPECT_EQ(invitelinks::activityText(fresh), "Использовали 10.03, 13:00");
    fresh.label = QStringLiteral("   ");
    EXPECT_EQ(invitelinks::linkLabel(fresh), "Без названия");
    fresh.requireApproval = true;
    fresh.tagIds = {"a", "b"};
    EXPECT_EQ(invitelinks::rulesSummary(fresh), "По заявке · 2 тега");
    EXPECT_EQ(invitelinks::statusLook("revoked").colorRole, "warning");
    // A status the client does not know is shown as it came, in the accent colour, instead of
    // being dropped.
    EXPECT_EQ(invitelinks::statusLook("weird").label, "weird");
    EXPECT_EQ(invitelinks::statusLook("weird").colorRole, "accent");
}

TEST(InviteViewRules, TheLinkFormReadsWhatWasTyped) {
    struct Case {
        const char *name;
        qint64 ttl;
        bool custom;
        const char *customText;
        bool limit;
        const char *limitText;
        qint64 lifetime;
        qint64 useLimit;
        bool valid;
    };
    // -1 marks text that is not a number, so it makes the form invalid; a typed -3 is kept as -3
    // and is invalid too. 0 is valid in both fields, and spaces around it are ignored. Text in a
    // field whose switch is off has no effect: with the limit off, "12" still gives 0.
    const Case cases[] = {
        {"defaults", 10080, false, "", false, "", 10080, 0, true},
        {"custom empty", 10080, true, "", false, "", -1, 0, false},
        {"custom abc", 10080, true, "abc", false, "", -1, 0, false},
        {"custom zero", 10080, true, " 0 ", false, "", 0, 0, true},
        {"fixed choice ignores the typed one", 1440, false, "99", false, "", 1440, 0, true},
        {"limit on with 0", 0, false, "", true, "0", 0, 0, true},
        {"limit off ignores the text", 0, false, "", false, "12", 0, 0, true},
        {"negative limit", 0, false, "", true, "-3", 0, -3, false},
        {"limit not a number", 0, false, "", true, "5x", 0, -1, false},
    };
    for (const auto &c : cases) {
        InviteLinkFormValues values{c.ttl, c.custom, c.customText, c.limit, c.limitText};
        EXPECT_EQ(values.lifetime(), c.lifetime) << c.name;
        EXPECT_EQ(values.useLimit(), c.useLimit) << c.name;
        EXPECT_EQ(values.isValid(), c.valid) << c.name;
    }
}

// The text is checked untrimmed, so a leading space alone fails an otherwise good address. A
// one-letter ending such as ".c" fails as well. An empty result means the address is accepted.
TEST(InviteViewRules, EmailFieldChecksAsTyped) {
    EXPECT_EQ(InviteEmailFormModel::checkEmail(""), "Email обязателен");
    EXPECT_EQ(InviteEmailFormModel::checkEmail(" a@b.co"), "Введите корректный адрес email");
    EXPECT_EQ(InviteEmailFormModel::checkEmail("a@b.c"), "Введите корректный адрес email");
    EXPECT_EQ(InviteEmailFormModel::checkEmail("first+x@mail.example.org"), "");
}

TEST(InviteViewRules, FlowTexts) {
    EXPECT_EQ(inviteflow::invalidTitle("exhausted"), "Лимит использований исчерпан");
    EXPECT_EQ(inviteflow::invalidSubtitle("disabled"), "Администратор временно выключил вступление по ссылкам.");
    EXPECT_EQ(inviteflow::invalidTitle("other"), "Приглашение недоступно");
    // The administrator's own words come first, trimmed; if they are blank the reason code picks
    // the text, and with neither a general sentence is used.
    EXPECT_EQ(inviteflow::rejectionText("  ", "expired"), "Заявка устарела. Попросите новую ссылку и подайте заявку снова.");
    EXPECT_EQ(inviteflow::rejectionText("  Нет мест ", "expired"), "Нет мест");
    EXPECT_EQ(inviteflow::rejectionText("", "link_exhausted"), "Ссылка больше не действительна.");
    EXPECT_EQ(inviteflow::rejectionText("", ""), "Администратор не подтвердил заявку.");
    // 520 is the breakpoint: below it the column fills the given width, from it on it is held at
    // 460.
    EXPECT_EQ(inviteflow::columnWidth(519), 519);
    EXPECT_EQ(inviteflow::columnWidth(520), 460);
    // 12 characters are still shown whole; 16 are cut to the first four and last four around an
    // ellipsis.
    EXPECT_EQ(JoinRequestsTabModel::compactUserId("1234567890ab"), "1234567890ab");
    EXPECT_EQ(JoinRequestsTabModel::compactUserId("1234567890abcdef"), "1234…cdef");
}
