/*
 * Checks the rules behind conversation badges, counters, search highlights, thread titles and time
 * labels, mostly as tables of inputs and exact outputs. The rules are called directly with plain
 * structs and values. One test goes through ConversationListModel instead, tying the badge rule to
 * the roles announced by dataChanged. Expected strings are the full Russian texts, so rewording a
 * label in a rule means changing it here too.
 */
#include "presentation/providers/conversations/conversation_list_model.h"
#include "presentation/utils/conversation_panel_rules.h"
#include "presentation/widgets/threads/thread_rules.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace vintorra;
namespace cp = vintorra::conversationpanel;

namespace {

TEST(ConversationPanelRules, ChatBadge) {
    // The rows below rely on field order. Counts run mentions, replies, reactions, unread; a badge
    // runs visible flag, colour, number, description, opacity. An expected {} is the default
    // badge, meaning none.
    struct Case {
        const char *name;
        cp::BadgeCounts counts;
        cp::RowState state;
        cp::Badge expected;
    };
    // Blue marks mentions and orange marks replies or reactions, even beside unread messages;
    // green is left for unread alone. Mentions stay out of the number unless they stand alone: {2,
    // 0, 0, 3} reads 3 and {2, 0, 0, 0} reads 2. {0, 5, 0, 120} sums to 125 and reads 99+, while
    // the description keeps the exact counts.
    const Case cases[] = {
        {"nothing to show", {}, {}, {}},
        {"unread only is green", {0, 0, 0, 3}, {}, {true, "#3AB8A0", "3", "3 непрочитанных", 1.0}},
        {"120 unread and 5 replies is orange 99+", {0, 5, 0, 120}, {},
         {true, "#FAA61A", "99+", "5 ответов и реакций, 120 непрочитанных", 1.0}},
        {"replies and reactions add up", {0, 2, 3, 0}, {}, {true, "#FAA61A", "5", "5 ответов и реакций", 1.0}},
        {"mentions are blue and not added to the number", {2, 0, 0, 3}, {},
         {true, "#5865F2", "3", "2 упоминаний, 3 непрочитанных", 1.0}},
        {"muted with mentions suppressed drops the mentions", {2, 0, 0, 3}, {.muted = true, .mentionsSuppressed = true},
         {true, "#3AB8A0", "3", "3 непрочитанных", 0.4}},
        {"muted alone keeps the mentions, faded", {2, 0, 0, 3}, {.muted = true},
         {true, "#5865F2", "3", "2 упоминаний, 3 непрочитанных", 0.4}},
        {"a suppressed mention alone still shows a badge, without a number", {1, 0, 0, 0},
         {.muted = true, .mentionsSuppressed = true}, {true, "#3AB8A0", "", "", 0.4}},
        {"a mention alone shows its own number, never 0", {2, 0, 0, 0}, {}, {true, "#5865F2", "2", "2 упоминаний", 1.0}},
        {"the selected row shows none", {2, 5, 0, 120}, {.selected = true}, {}},
        {"level nothing shows none", {2, 5, 0, 120}, {.levelNothing = true}, {}},
        {"exactly 99", {0, 0, 0, 99}, {}, {true, "#3AB8A0", "99", "99 непрочитанных", 1.0}},
        {"exactly 100", {0, 0, 0, 100}, {}, {true, "#3AB8A0", "99+", "100 непрочитанных", 1.0}},
    };
    for (const Case &c : cases) EXPECT_EQ(cp::chatBadge(c.counts, c.state), c.expected) << c.name;
}

TEST(ConversationPanelRules, DirectBadgeHasNoMentions) {
    // The 4 mentions neither colour the badge nor count, and alone they give none. Other counts
    // add up: {0, 1, 1, 1} is an orange 3.
    EXPECT_EQ(cp::directBadge({4, 0, 0, 2}, {}), (cp::Badge{true, "#3AB8A0", "2", "2 непрочитанных", 1.0}));
    EXPECT_EQ(cp::directBadge({4, 0, 0, 0}, {}), cp::Badge{});
    EXPECT_EQ(cp::directBadge({0, 1, 1, 1}, {.muted = true}),
              (cp::Badge{true, "#FAA61A", "3", "2 ответов и реакций, 1 непрочитанных", 0.4}));
    EXPECT_EQ(cp::directBadge({0, 1, 1, 1}, {.selected = true}), cp::Badge{});
}

TEST(ConversationPanelRules, CountsSearchBadgeAndHighlight) {
    EXPECT_EQ(cp::countText(0), "");
    EXPECT_EQ(cp::countText(1), "1");
    EXPECT_EQ(cp::countText(99), "99");
    EXPECT_EQ(cp::countText(100), "99+");
    EXPECT_EQ(cp::searchBadgeText(0), "");
    EXPECT_EQ(cp::searchBadgeText(12), "S 12");
    EXPECT_EQ(cp::searchBadgeText(150), "S 99+");
    EXPECT_EQ(cp::searchBadgeText(12, true), "");
    // First occurrence only, ignoring case, of the trimmed query.
    EXPECT_EQ(cp::highlight("Backend-Dev-Team", " dev "), (cp::Highlight{8, 3}));
    // A Highlight is a start and a length in the searched text. Above, Dev follows the 8
    // characters of "Backend-"; here the match at 0 wins over the later Dev.
    EXPECT_EQ(cp::highlight("dev-Dev", "DEV"), (cp::Highlight{0, 3}));
    EXPECT_EQ(cp::highlight("Backend", "ops"), cp::Highlight{});
    // A blank query trims to an empty string, which a plain search would find at position 0, so it
    // needs its own no-match result.
    EXPECT_EQ(cp::highlight("Backend", "  "), cp::Highlight{});
}

TEST(ConversationPanelRules, TheListModelTellsTheBadgeWhenACounterOrTheSelectionChanges) {
    ConversationListModel model;
    ConversationRow row;
    row.conversation.id = "c1";
    row.conversation.unreadCount = 3;
    model.setRows({row});
    EXPECT_EQ(model.data(model.index(0), ConversationListModel::BadgeRole).toMap().value("text"), "3");

    QList<QList<int>> told;
    // Connected after setRows, so told holds the role lists of the putRow calls alone, one entry
    // per signal.
    QObject::connect(&model, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex &, const QModelIndex &, const QList<int> &roles) { told.append(roles); });
    row.selected = true;
    model.putRow(row);
    ASSERT_EQ(told.size(), 1);
    // The role has to be named: an empty list, by which Qt means that all roles may have changed,
    // fails here.
    EXPECT_TRUE(told[0].contains(ConversationListModel::BadgeRole));
    EXPECT_FALSE(model.data(model.index(0), ConversationListModel::BadgeRole).toMap().value("visible").toBool());
    // A change the badge does not show (the read cursor) leaves it alone.
    row.conversation.attentionCursorMsgIndex = 7;
    model.putRow(row);
    ASSERT_EQ(told.size(), 2);
    EXPECT_FALSE(told[1].contains(ConversationListModel::BadgeRole));
}

ThreadInfo pinned(const QString &id, const QString &title) {
    ThreadInfo t;
    t.threadId = id;
    t.title = title;
    return t;
}

TEST(ThreadRules, TitleResolution) {
    // The map is keyed by conversation, but resolveTitle gets a thread id alone, so it has to look
    // under all keys: t3 is found under c2.
    const PinnedThreadMap map{{"c1", {pinned("t1", ""), pinned("t2", "Релиз")}}, {"c2", {pinned("t3", "Обсуждение")}}};
    struct Case {
        const char *name;
        QString threadId;
        std::optional<QString> rootTitle;
        QString expected;
    };
    // Pinned title first, then the root's, then the fixed word; an empty string counts as missing
    // at both steps.
    const Case cases[] = {
        {"pinned title wins", "t2", QString("из корня"), "Релиз"},
        {"empty pinned title falls back to the root's", "t1", QString("из корня"), "из корня"},
        {"neither gives Тред", "t1", std::nullopt, "Тред"},
        {"an empty root title is none", "t1", QString(""), "Тред"},
        {"an unpinned thread takes the root's", "t9", QString("корень"), "корень"},
        {"another conversation's pin", "t3", std::nullopt, "Обсуждение"},
    };
    for (const Case &c : cases) EXPECT_EQ(threadrules::resolveTitle(map, c.threadId, c.rootTitle), c.expected) << c.name;
}

TEST(ThreadRules, OpensBesideTheChatFrom945Wide) {
    struct Case {
        double width;
        bool beside;
    };
    // The limit includes 945 and the width is not rounded first: 944.5 still does not open beside.
    for (const Case &c : {Case{699, false}, Case{700, false}, Case{900, false}, Case{944, false}, Case{944.5, false},
                          Case{945, true}, Case{1280, true}})
        EXPECT_EQ(threadrules::opensBeside(c.width), c.beside) << c.width;
}

TEST(ThreadRules, ReplyCountLabel) {
    struct Case {
        qint64 n;
        const char *label;
    };
    // The noun follows the last digit, except that 11, 12 and 14 take the form used for 5: 21 goes
    // with 1 and 22 with 2. From 100 on the number is fixed at 100+.
    const Case cases[] = {{1, "1 ответ"},    {21, "21 ответ"},    {2, "2 ответа"},     {22, "22 ответа"},
                          {4, "4 ответа"},   {5, "5 ответов"},    {11, "11 ответов"},  {12, "12 ответов"},
                          {14, "14 ответов"}, {25, "25 ответов"}, {99, "99 ответов"},  {100, "100+ ответов"},
                          {250, "100+ ответов"}};
    for (const Case &c : cases) EXPECT_EQ(threadrules::replyCountLabel(c.n), QString::fromUtf8(c.label)) << c.n;
}

TEST(ThreadRules, RelativeTimeLabel) {
    const QDateTime now(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC);
    struct Case {
        std::optional<QDateTime> at;
        std::optional<QString> label;
    };
    // Units are rounded down: 59 min 59 s is still 59м, and one second short of 7 days is 6д. From
    // exactly 7 days there is no relative label, expressed as nullopt and not as an empty string.
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {now.addSecs(-59), "только что"},
        {now.addSecs(30), "только что"},  // in the future
        {now.addSecs(-60), "1м назад"},
        {now.addSecs(-59 * 60 - 59), "59м назад"},
        {now.addSecs(-61 * 60), "1ч назад"},
        {now.addSecs(-23 * 3600 - 3599), "23ч назад"},
        {now.addDays(-1), "1д назад"},
        {now.addDays(-7).addSecs(1), "6д назад"},
        {now.addDays(-7), std::nullopt},
        {now.addDays(-8), std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(threadrules::relativeTimeLabel(c.at, now), c.label) << (c.at ? c.at->toString(Qt::ISODate).toStdString() : "none");
}

TEST(ThreadRules, NewsForTheSignedInUser) {
    const auto thread = [](qint64 replies, qint64 unread, qint64 lastRead, std::optional<QString> lastAuthor) {
        ThreadInfo t;
        t.replyCount = replies;
        t.unreadCount = unread;
        t.lastReadIndex = lastRead;
        t.lastAuthorId = std::move(lastAuthor);
        return t;
    };
    struct Case {
        const char *name;
        ThreadInfo thread;
        bool news;
        QString label;
    };
    // News takes a last author other than the user, plus an unread count or replies past the read
    // mark. The mark counts from 0: with 4 replies, 3 means all read, 1 leaves two, and -1 means
    // nothing was read. The label uses the unread count alone, so it can be empty although there
    // is news.
    const Case cases[] = {
        {"unread from someone else", thread(4, 2, 3, "bob"), true, "2 новых"},
        {"own last reply hides the news", thread(4, 2, 1, "me"), false, ""},
        {"past the read mark without an unread count: dot, no count", thread(4, 0, 1, "bob"), true, ""},
        {"everything read", thread(4, 0, 3, "bob"), false, ""},
        {"never read", thread(1, 0, -1, "bob"), true, ""},
        {"no last author counts as someone else", thread(2, 1, 0, std::nullopt), true, "1 новых"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(threadrules::hasNews(c.thread, QString("me")), c.news) << c.name;
        EXPECT_EQ(threadrules::newRepliesLabel(c.thread, QString("me")), c.label) << c.name;
    }
    // Nobody signed in: an absent author is the same as an absent user.
    EXPECT_FALSE(threadrules::hasNews(thread(2, 1, 0, std::nullopt), std::nullopt));
}

TEST(ThreadRules, RenameSendsOnlyANewTrimmedTitle) {
    // A nullopt result means there is nothing to send. Trimming comes before the comparison, so
    // the old title with spaces around it is no change.
    EXPECT_EQ(threadrules::renamedTitle("  Новое  ", "Старое"), QString("Новое"));
    EXPECT_EQ(threadrules::renamedTitle("   ", "Старое"), std::nullopt);
    EXPECT_EQ(threadrules::renamedTitle(" Старое ", "Старое"), std::nullopt);
}

} // namespace
