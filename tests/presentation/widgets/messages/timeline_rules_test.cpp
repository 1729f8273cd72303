/*
 * Checks the rules that decide how a chat timeline looks and what its rows offer, by passing plain
 * Message and ListContext values to free functions and comparing the results. Most tests walk a
 * table in which a setup lambda or a few fields bend an ordinary message, so each row shows the
 * effect of one change. The menu tests chain two stages: the actions of a row become an offer, and
 * the offer together with the message becomes a list of entries. The hover test works on an object
 * with state and timers, so there the order of calls and clock steps is part of what is checked.
 */
#include "presentation/widgets/messages/message_menu.h"
#include "presentation/widgets/messages/timeline_hover.h"
#include "presentation/widgets/messages/timeline_rules.h"

#include "support/manual_clock.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::timeline;

namespace {

// Noon leaves twelve hours on either side, so the offsets of a few minutes used below cannot cross
// midnight and bring in a date separator by accident.
const QDateTime kRulesNoon(QDate(2026, 3, 5), QTime(12, 0), Qt::LocalTime);

// Fills in only the basics and leaves the rest at Message's defaults, so a case sets just the
// field it is about. The text is never blank, which matters to the menu tests, where blank text
// removes the copy entry.
Message message(const QString &id, const QString &author, const QDateTime &sentAt, qint64 index = 1) {
    Message m;
    m.id = id;
    m.conversationId = "c1";
    m.authorId = author;
    m.sentAt = sentAt;
    m.msgIndex = index;
    m.text = "text of " + id;
    return m;
}

// The user id decides which messages are one's own: a case picks "me" or another author to switch.
// The conversation id matches the one set by message(), and the thread list cases compare parents
// with it.
ListContext context(const QString &me = "me") {
    ListContext c;
    c.conversationId = "c1";
    c.currentUserId = me;
    return c;
}

} // namespace

TEST(TimelineGrouping, NeighboursGroupUnderFiveWholeMinutesOnOneDayWithoutRepliesOrThreads) {
    struct Case {
        const char *name;
        std::function<void(Message &newer, Message &older, ListContext &ctx)> setup;
        bool grouped;
        bool separator;
    };
    const auto at = [](Message &m, const QDateTime &t) { m.sentAt = t; };
    // The gap counts in both directions: 299 seconds is four whole minutes and groups whether the
    // newer message is later or earlier, while 300 seconds is five and does not.
    const Case cases[] = {
        {"4:59 apart groups", [&](Message &n, Message &, ListContext &) { at(n, kRulesNoon.addSecs(4 * 60 + 59)); }, true, false},
        {"5:00 apart does not", [&](Message &n, Message &, ListContext &) { at(n, kRulesNoon.addSecs(5 * 60)); }, false, false},
        {"out of order by 4:59 still groups", [&](Message &n, Message &, ListContext &) { at(n, kRulesNoon.addSecs(-299)); }, true, false},
        {"out of order by 5:00 does not", [&](Message &n, Message &, ListContext &) { at(n, kRulesNoon.addSecs(-300)); }, false, false},
        {"across midnight: separator, no group",
         [&](Message &n, Message &o, ListContext &) {
             // 23:59 and 00:01 are only two minutes apart, so the time limit would allow a group;
             // the change of day alone breaks it.
             at(o, QDateTime(QDate(2026, 3, 5), QTime(23, 59), Qt::LocalTime));
             at(n, QDateTime(QDate(2026, 3, 6), QTime(0, 1), Qt::LocalTime));
         },
         false, true},
        {"other author", [&](Message &n, Message &, ListContext &) { n.authorId = "bob"; }, false, false},
        {"older is a system row", [&](Message &, Message &o, ListContext &) { o.isSystem = true; }, false, false},
        {"newer is a system row", [&](Message &n, Message &, ListContext &) { n.isSystem = true; }, false, false},
        {"after a message with a thread",
         [&](Message &, Message &o, ListContext &) { o.thread = ThreadInfo{}; }, false, false},
        {"a reply starts a group", [&](Message &n, Message &, ListContext &) { n.parentMessageId = QString("p"); }, false, false},
        {"in a thread list a message of the thread groups",
         [&](Message &n, Message &, ListContext &ctx) {
             // A context that cannot start threads is how the rules see a thread list. There a
             // parent equal to the conversation id, "c1", only says that the message belongs to
             // the thread, so it does not count as a reply.
             ctx.canStartThread = false;
             n.parentMessageId = ctx.conversationId;
         },
         true, false},
        {"in a thread list a real reply does not",
         [&](Message &n, Message &, ListContext &ctx) {
             ctx.canStartThread = false;
             // This parent differs from "c1", so the message answers a particular message and
             // starts a group even inside a thread list.
             n.parentMessageId = QString("other");
         },
         false, false},
    };
    for (const auto &c : cases) {
        // Unchanged, this pair would group: same author, 60 seconds apart, same day. Each case
        // that expects no group therefore fails to group because of its own setup.
        Message older = message("o", "ann", kRulesNoon);
        Message newer = message("n", "ann", kRulesNoon.addSecs(60));
        ListContext ctx = context();
        // Setup takes the newer message first and must run before both checks, which read the
        // changed messages.
        c.setup(newer, older, ctx);
        EXPECT_EQ(isGrouped(newer, &older, ctx), c.grouped) << c.name;
        EXPECT_EQ(showsDateSeparator(newer, &older), c.separator) << c.name;
    }
    // The oldest loaded message always has a separator and starts a group.
    const Message oldest = message("x", "ann", kRulesNoon);
    EXPECT_TRUE(showsDateSeparator(oldest, nullptr));
    EXPECT_FALSE(isGrouped(oldest, nullptr, context()));
}

// Messages keep their times in the zone the wire gave (UTC): the days are still the reader's (in
// Moscow, UTC+3, here).
TEST(TimelineGrouping, DaysAreLocalWhateverZoneTheTimesCameIn) {
    // qgetenv gives an empty array both for an unset variable and for an empty one, so the
    // separate flag is needed to know whether to restore the value or remove the variable.
    const QByteArray zoneBefore = qgetenv("TZ");
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    // Must come before the times below are built, because Qt::LocalTime is converted with the zone
    // in force at that moment.
    qputenv("TZ", "Europe/Moscow");
    // In UTC these two are 20:59 and 21:01 on 5 March, a single day. A rule that compared the
    // stored dates without converting them to local time would miss the separator.
    Message older = message("o", "ann", QDateTime(QDate(2026, 3, 5), QTime(23, 59), Qt::LocalTime).toUTC());
    Message newer = message("n", "ann", QDateTime(QDate(2026, 3, 6), QTime(0, 1), Qt::LocalTime).toUTC());
    // The rules have to run while the Moscow zone is in force. Their results are kept so that the
    // checks can wait until the environment is restored.
    const bool separator = showsDateSeparator(newer, &older);
    const bool grouped = isGrouped(newer, &older, context());
    // 02:59 and 03:01 local: one day here, either side of midnight in UTC.
    older.sentAt = QDateTime(QDate(2026, 3, 5), QTime(2, 59), Qt::LocalTime).toUTC();
    newer.sentAt = QDateTime(QDate(2026, 3, 5), QTime(3, 1), Qt::LocalTime).toUTC();
    const bool sameDaySeparator = showsDateSeparator(newer, &older);
    // The environment belongs to the whole process, so a zone left behind would shift the local
    // times of tests that run later.
    if (hadZone) qputenv("TZ", zoneBefore);
    else qunsetenv("TZ");
    EXPECT_TRUE(separator);
    EXPECT_FALSE(grouped);
    EXPECT_FALSE(sameDaySeparator);
}

// The reply rule is one-sided: a parent on the newer message starts a new group, but a parent on
// the older one does not stop the next message from joining it.
TEST(TimelineGrouping, TheMessageAfterAReplyMayJoinIt) {
    Message reply = message("r", "ann", kRulesNoon);
    reply.parentMessageId = QString("p");
    const Message next = message("n", "ann", kRulesNoon.addSecs(30));
    EXPECT_TRUE(isGrouped(next, &reply, context()));
    EXPECT_EQ(replyTargetId(reply, context()), "p");
}

TEST(TimelineUnreadBaseline, StandsAboveTheFirstUnreadMessageOfSomeoneElse) {
    struct Case {
        qint64 baseline;
        qint64 index;
        QString author;
        bool shown;
    };
    // The line stands only on the message whose index is exactly one past the baseline: with 41
    // that is 42, not 41 or 43. One's own message never carries it, and a baseline of 0 or -1
    // shows no line even when the index is the next one.
    const Case cases[] = {
        {41, 42, "ann", true},  {41, 43, "ann", false}, {41, 41, "ann", false},
        {41, 42, "me", false},  {0, 1, "ann", false},   {-1, 0, "ann", false},
    };
    for (const auto &c : cases) {
        ListContext ctx = context();
        ctx.unreadBaselineIndex = c.baseline;
        EXPECT_EQ(showsUnreadBaseline(message("m", c.author, kRulesNoon, c.index), ctx), c.shown)
            << c.baseline << " " << c.index << " " << c.author.toStdString();
    }
}

TEST(TimelineRowTint, HighlightThenAttentionThenMention) {
    ListContext ctx = context();
    ctx.attentionCursorMsgIndex = 10;
    ctx.unreadThreadIds = {"t-unread"};

    // Index 5 lies below the attention cursor at 10, yet the row is tinted, so the cursor does not
    // limit the mention tint.
    Message mention = message("m1", "ann", kRulesNoon, 5);
    mention.mentions = {"me"};
    EXPECT_EQ(rowTint(mention, ctx), RowTint::Mention);
    // The highlight is matched by message id and outranks the mention that the row still has.
    ctx.highlightedMessageId = "m1";
    EXPECT_EQ(rowTint(mention, ctx), RowTint::Highlight);
    // Highlighted, it still marks its mention read when seen.
    EXPECT_EQ(visibilityReports(mention, ctx, 0.2, 0.6), QList<VisibilityReport>{VisibilityReport::MentionRead});
    ctx.highlightedMessageId.clear();

    // Reactions call for attention on one's own message from the cursor onwards, the cursor
    // included: index 10 against cursor 10 is tinted, index 9 is not.
    Message ownWithReactions = message("m2", "me", kRulesNoon, 10);
    ownWithReactions.reactions = {ReactionSummary{}};
    EXPECT_EQ(rowTint(ownWithReactions, ctx), RowTint::Attention);
    ownWithReactions.msgIndex = 9;  // before the cursor: already seen
    EXPECT_EQ(rowTint(ownWithReactions, ctx), RowTint::None);

    // Index 3 is below the cursor too, but a thread is judged by whether its id is among the
    // unread ones, not by the message's index.
    Message withUnreadThread = message("m3", "ann", kRulesNoon, 3);
    withUnreadThread.thread = ThreadInfo{};
    withUnreadThread.thread->threadId = "t-unread";
    withUnreadThread.thread->replyCount = 1;
    EXPECT_EQ(rowTint(withUnreadThread, ctx), RowTint::Attention);
    // An unread id is not enough: a thread without replies gives no tint.
    withUnreadThread.thread->replyCount = 0;
    EXPECT_EQ(rowTint(withUnreadThread, ctx), RowTint::None);

    // One's own message that names oneself is no mention to attend to.
    Message ownMention = message("m4", "me", kRulesNoon, 4);
    ownMention.mentions = {"me"};
    EXPECT_EQ(rowTint(ownMention, ctx), RowTint::None);
}

TEST(TimelineVisibility, FractionsAndReports) {
    struct FractionCase {
        double itemTop, itemHeight, viewTop, viewHeight, fraction;
    };
    // The fraction is the visible part of the item divided by the item's own height. At top -49 a
    // row of 100 shows 51, so 0.51. A row of 600 filling a view of 500 reaches only 500/600, and a
    // row of zero height gives 0 instead of a division by zero.
    const FractionCase fractions[] = {
        {0, 100, 0, 500, 1.0},   {-50, 100, 0, 500, 0.5}, {450, 100, 0, 500, 0.5}, {-49, 100, 0, 500, 0.51},
        {600, 100, 0, 500, 0.0}, {-20, 600, 0, 500, 500.0 / 600}, {0, 0, 0, 500, 0.0},
    };
    for (const auto &c : fractions)
        EXPECT_DOUBLE_EQ(visibleFraction(c.itemTop, c.itemHeight, c.viewTop, c.viewHeight), c.fraction) << c.itemTop;

    ListContext ctx = context();
    // With the cursor at 1, one's own message at index 5 that has reactions counts as needing
    // attention, which the attention cases below rely on.
    ctx.attentionCursorMsgIndex = 1;
    Message attention = message("a", "me", kRulesNoon, 5);
    attention.reactions = {ReactionSummary{}};
    Message mention = message("b", "ann", kRulesNoon, 5);
    mention.mentions = {"me"};
    using R = VisibilityReport;
    struct ReportCase {
        // Points at the two messages above, which outlive the table.
        const Message *m;
        double before, after;
        QList<R> reports;
    };
    // A report is sent when the fraction crosses one half, and exactly 0.5 still counts as not
    // visible: 0 to 0.5 reports nothing, 0 to 0.51 does, and 0.6 to 0.5 is already a departure.
    // Mentions report on the way in only, attention rows in both directions.
    const ReportCase reports[] = {
        {&mention, 0.0, 0.5, {}},
        {&mention, 0.0, 0.51, {R::MentionRead}},
        {&mention, 0.8, 0.9, {}},  // already more than half visible: reported once
        {&mention, 0.9, 0.1, {}},
        {&attention, 0.0, 0.6, {R::AttentionSeen}},
        {&attention, 0.6, 0.5, {R::AttentionHidden}},
        {&attention, 0.6, 0.0, {R::AttentionHidden}},
        {&attention, 0.6, 0.6, {}},
    };
    for (const auto &c : reports)
        EXPECT_EQ(visibilityReports(*c.m, ctx, c.before, c.after), c.reports) << c.m->id.toStdString() << c.before << "→" << c.after;
}

TEST(TimelineRowActions, WhatEachKindOfMessageOffers) {
    struct Case {
        const char *name;
        std::function<void(Message &)> setup;
        QString author;
        // retry edit reply remove thread toggleReaction viewReactions
        std::array<bool, 7> offered;
    };
    // Edit and remove need one's own message that was not written as a bot, and retry also needs a
    // failed status. Viewing reactions depends on there being some, while toggling one is open on
    // any ordinary row that is neither deleted nor a system row.
    const Case cases[] = {
        {"someone else's message", [](Message &) {}, "ann", {false, false, true, false, true, true, false}},
        {"own message", [](Message &) {}, "me", {false, true, true, true, true, true, false}},
        {"own bot message", [](Message &m) { m.authorType = QString("bot"); }, "me", {false, false, true, false, true, true, false}},
        {"own failed message", [](Message &m) { m.status = MessageStatus::failed; }, "me", {true, true, true, true, true, true, false}},
        {"own failed, retry withheld",
         [](Message &m) {
             m.status = MessageStatus::failed;
             // This flag withholds retry alone; the failed message can still be edited and
             // removed.
             m.systemData = QJsonObject{{"_retryDisabled", true}};
         },
         "me", {false, true, true, true, true, true, false}},
        {"deleted without a thread", [](Message &m) { m.isDeleted = true; }, "me", {false, false, false, false, false, false, false}},
        {"deleted with a thread",
         [](Message &m) {
             // Deletion takes away every action except the thread, and that stays only when the
             // message already has one, so its replies remain reachable.
             m.isDeleted = true;
             m.thread = ThreadInfo{};
         },
         "ann", {false, false, false, false, true, false, false}},
        {"with reactions", [](Message &m) { m.reactions = {ReactionSummary{}}; }, "ann", {false, false, true, false, true, true, true}},
        {"system row", [](Message &m) { m.isSystem = true; }, "ann", {false, false, false, false, false, false, false}},
        {"guest call system row",
         [](Message &m) {
             m.isSystem = true;
             // This type offers the thread action even though no thread is set on the message,
             // unlike the plain system row above.
             m.systemType = QString("guest_call_thread");
         },
         "ann", {false, false, false, false, true, false, false}},
        // Its summary is the only way into a notice's thread.
        {"system row with a thread",
         [](Message &m) {
             m.isSystem = true;
             m.systemType = QString("thread_created");
             m.thread = ThreadInfo{};
         },
         "ann", {false, false, false, false, true, false, false}},
    };
    for (const auto &c : cases) {
        Message m = message("m", c.author, kRulesNoon);
        c.setup(m);
        const RowActions a = rowActions(m, context(), false, true);
        // The order must match the column list in Case. All seven values are bool, so a swapped
        // pair would compile and compare the wrong actions.
        const std::array<bool, 7> got{a.retry, a.edit, a.reply, a.remove, a.thread, a.toggleReaction, a.viewReactions};
        EXPECT_EQ(got, c.offered) << c.name;
    }
}

namespace {

// Dividers become a dash, so a single list comparison checks the entries, their order and where
// the groups are split.
QStringList menuValues(const QList<messagemenu::Entry> &entries) {
    QStringList values;
    for (const auto &e : entries) values << (e.isDivider() ? QString("—") : e.value);
    return values;
}

// Carries the row's actions over to the menu's offer. Retry is left out, and starting a thread
// also requires that the message has none yet.
messagemenu::Offer offerFor(const Message &m, const RowActions &a) {
    messagemenu::Offer offer;
    offer.addReaction = a.toggleReaction;
    offer.reply = a.reply;
    offer.thread = a.thread;
    offer.viewReactions = a.viewReactions;
    offer.edit = a.edit;
    offer.remove = a.remove;
    offer.canStartThread = a.canStartThread && !m.thread;
    return offer;
}

} // namespace

TEST(MessageMenu, EntriesPerKindOfMessage) {
    struct Case {
        const char *name;
        std::function<void(Message &, ListContext &, messagemenu::Offer &)> setup;
        QString author;
        QStringList values;
    };
    // Entries form up to three groups: acting on the message, viewing or copying it, and changing
    // it. Dividers stand only between groups that have entries, so a menu reduced to "open_thread"
    // or "copy" has none.
    const Case cases[] = {
        {"someone else's message", [](Message &, ListContext &, messagemenu::Offer &) {}, "ann",
         {"add_reaction", "reply", "create_thread", "—", "copy"}},
        {"own message", [](Message &, ListContext &, messagemenu::Offer &) {}, "me",
         {"add_reaction", "reply", "create_thread", "—", "copy", "—", "edit", "delete"}},
        {"in a thread list no thread is started", [](Message &, ListContext &ctx, messagemenu::Offer &o) {
             ctx.canStartThread = false;
             // The offer is already built when setup runs, so withholding the new thread has to be
             // set on the offer itself.
             o.canStartThread = false;
         },
         "ann", {"add_reaction", "reply", "—", "copy"}},
        {"a message with a thread opens it",
         [](Message &m, ListContext &, messagemenu::Offer &) { m.thread = ThreadInfo{}; }, "ann",
         {"add_reaction", "reply", "open_thread", "—", "copy"}},
        {"deleted with a thread: only open thread",
         [](Message &m, ListContext &, messagemenu::Offer &o) {
             m.isDeleted = true;
             m.thread = ThreadInfo{};
             o.edit = o.remove = true;  // even if offered, a deleted message has no edit group
         },
         "me", {"open_thread"}},
        {"attachments without text: no copy; a tile adds its download",
         [](Message &m, ListContext &, messagemenu::Offer &o) {
             // Text made only of spaces counts as no text, so the copy entry disappears.
             m.text = "   ";
             o.download = true;
             o.downloadLabel = "Скачать файл";
         },
         "ann", {"add_reaction", "reply", "create_thread", "—", "download"}},
        {"reactions can be viewed",
         [](Message &m, ListContext &, messagemenu::Offer &o) {
             m.reactions = {ReactionSummary{}};
             o.viewReactions = true;
         },
         "ann", {"add_reaction", "reply", "create_thread", "—", "view_reactions", "copy"}},
        {"a thread's root preview offers only copy",
         [](Message &, ListContext &, messagemenu::Offer &o) { o = messagemenu::Offer{}; }, "me", {"copy"}},
    };
    for (const auto &c : cases) {
        Message m = message("m", c.author, kRulesNoon);
        ListContext ctx = context();
        // The offer is derived from the message before setup changes it. Hence the deleted case
        // still arrives with reply and reactions offered, and it is entries() that must drop them,
        // just as it picks "open_thread" from the message's own thread.
        messagemenu::Offer offer = offerFor(m, rowActions(m, ctx, false, false));
        c.setup(m, ctx, offer);
        EXPECT_EQ(menuValues(messagemenu::entries(m, offer)), c.values) << c.name;
    }
}

TEST(MessageMenu, CopyLabelAndTextFollowTheSelection) {
    Message m = message("m", "ann", kRulesNoon);
    // The copied text has its entities decoded, so "&lt;b&gt;" becomes "<b>", while the Markdown
    // stars stay as typed.
    m.text = "a &lt;b&gt; **c**";
    messagemenu::Offer offer;
    // Captures by reference, so each call builds the menu again with the current selection. If
    // there is no copy entry it returns a default Entry.
    auto copyEntry = [&] {
        for (const auto &e : messagemenu::entries(m, offer))
            if (e.value == "copy") return e;
        return messagemenu::Entry{};
    };
    EXPECT_EQ(copyEntry().label, "Копировать");
    EXPECT_EQ(messagemenu::copyText(m, {}), "a <b> **c**");
    // With a selection both the label and the copied text change; an empty selection stands for
    // the whole message.
    offer.selectedText = "b";
    EXPECT_EQ(copyEntry().label, "Копировать выделенное");
    EXPECT_EQ(messagemenu::copyText(m, "b"), "b");
}

TEST(MessageMenu, PanelKeepsEightPixelsInsideTheWindow) {
    struct Case {
        QPointF anchor;
        QSizeF panel;
        QPointF topLeft;
    };
    const QSizeF overlay(800, 600);
    // The panel opens 8 below the anchor and is then held inside the margins. For anchor x 750 and
    // width 200 the limit is 800 - 200 - 8 = 592; for y 550 and height 150 it is 600 - 150 - 8 =
    // 442. A panel of 900 would get 800 - 900 - 8 = -108, so the lower bound of 8 has to be
    // applied last.
    const Case cases[] = {
        {{100, 100}, {200, 150}, {100, 108}},
        {{750, 100}, {200, 150}, {592, 108}},   // shifted left to end 8 from the right
        {{100, 550}, {200, 150}, {100, 442}},   // moved up, not flipped
        {{2, 0}, {200, 150}, {8, 8}},
        {{100, 100}, {900, 700}, {8, 8}},       // larger than the window: the top-left margin wins
    };
    for (const auto &c : cases) EXPECT_EQ(messagemenu::placement(c.anchor, c.panel, overlay), c.topLeft) << c.anchor.x();
    // Widths are held between 180 and 320; between these ends 201 gives 208, the next multiple of
    // 8.
    EXPECT_EQ(messagemenu::panelWidth(100), 180);
    EXPECT_EQ(messagemenu::panelWidth(201), 208);
    EXPECT_EQ(messagemenu::panelWidth(500), 320);
}

TEST(TimelineHoverTest, TheToolbarSurvivesTheCrossingAndTheMenu) {
    // Time moves only through advance(), so the 200 ms limit can be checked to the millisecond
    // without waiting.
    vintorra::testing::ManualClock clock;
    TimelineHover hover(clock);
    // Attached before the first enter, so it would also catch a hide that came too early.
    QSignalSpy unhovered(&hover, &TimelineHover::unhovered);

    hover.enter("a");
    EXPECT_EQ(hover.hoveredId(), "a");
    // Leaving the row for its toolbar within 200 ms keeps it.
    hover.exit("a");
    clock.advance(Millis{150});
    hover.enter("a");
    // 300 ms is longer than the hide delay, which shows that coming back cancelled the pending
    // hide instead of merely postponing it.
    clock.advance(Millis{300});
    EXPECT_EQ(hover.hoveredId(), "a");

    // Leaving for good hides it after 200 ms, not before.
    hover.exit("a");
    clock.advance(Millis{199});
    EXPECT_EQ(hover.hoveredId(), "a");
    clock.advance(Millis{1});
    EXPECT_EQ(hover.hoveredId(), "");
    // One signal in total: the short crossing earlier, which ended with the pointer back on the
    // row, sent none.
    EXPECT_EQ(unhovered.count(), 1);

    // Moving to another row hands the toolbar over at once; the old row's late hide does nothing.
    hover.enter("a");
    hover.exit("a");
    hover.enter("b");
    EXPECT_EQ(hover.hoveredId(), "b");
    // This goes well past the 200 ms started by leaving "a", so a timer that cleared whichever row
    // was current would wrongly hide "b" here.
    clock.advance(Millis{500});
    EXPECT_EQ(hover.hoveredId(), "b");

    // An open menu keeps its row whatever the pointer does; one menu at a time.
    EXPECT_TRUE(hover.openMenu("b"));
    // The second menu is refused, and the one on "b" stays in charge, as the steps below show.
    EXPECT_FALSE(hover.openMenu("c"));
    hover.exit("b");
    // While the menu is open, neither leaving "b" nor entering "c" moves the hover, even after a
    // full second.
    hover.enter("c");
    clock.advance(Millis{1000});
    EXPECT_EQ(hover.hoveredId(), "b");
    // Closing runs the leave step: gone 200 ms later unless the pointer comes back.
    hover.menuClosed();
    clock.advance(Millis{100});
    // Returning 100 ms after the menu closed is within the 200 ms, so the hide is cancelled and
    // "b" stays through the next second.
    hover.enter("b");
    clock.advance(Millis{1000});
    EXPECT_EQ(hover.hoveredId(), "b");
    hover.menuClosed();  // not open: nothing
    hover.exit("b");
    clock.advance(Millis{200});
    EXPECT_EQ(hover.hoveredId(), "");
}

TEST(TimelineAuthorLabels, GuestWebhookAndBotLabelsWithTheBotsSeverityBadge) {
    struct Case {
        const char *name;
        std::optional<QString> type;
        std::optional<QString> subtype;
        std::optional<QString> severity;
        QStringList labels;
        std::optional<SeverityBadge> badge;
    };
    const SeverityBadge critical{"Критично", "priority_high", true};
    const SeverityBadge info{"Инфо", "info_outline", false};
    // A webhook subtype replaces the bot label instead of adding to it. Severity is compared
    // without regard to case, and only critical and info give a badge. The author type comes
    // first: a guest marked critical gets none.
    const Case cases[] = {
        {"a person", std::nullopt, std::nullopt, std::nullopt, {}, std::nullopt},
        {"a guest", "guest", std::nullopt, std::nullopt, {"Гость"}, std::nullopt},
        {"a bot", "bot", std::nullopt, std::nullopt, {"Бот"}, std::nullopt},
        {"a webhook is not called a bot", "bot", "webhook", std::nullopt, {"Webhook"}, std::nullopt},
        {"critical in any case", "bot", std::nullopt, "Critical", {"Бот"}, critical},
        {"info", "bot", std::nullopt, "INFO", {"Бот"}, info},
        {"a webhook's badge", "bot", "webhook", "critical", {"Webhook"}, critical},
        {"warning shows no badge", "bot", std::nullopt, "WARNING", {"Бот"}, std::nullopt},
        {"an unknown severity shows none", "bot", std::nullopt, "urgent", {"Бот"}, std::nullopt},
        {"only bots carry a badge", "guest", std::nullopt, "critical", {"Гость"}, std::nullopt},
    };
    for (const Case &c : cases) {
        // Attaches the case name to a failure of either check below.
        SCOPED_TRACE(c.name);
        Message m = message("m1", "u2", kRulesNoon);
        m.authorType = c.type;
        m.authorSubtype = c.subtype;
        m.severity = c.severity;
        EXPECT_EQ(authorLabels(m), c.labels);
        EXPECT_EQ(severityBadge(m), c.badge);
    }
}

TEST(TimelineMentionTap, PeopleOpenTheirProfileGroupsOpenWhoTheyReach) {
    using Kind = MentionTap::Kind;
    struct Case {
        const char *name;
        MentionDetail mention;
        // Holds the name of a loaded tag and is empty when the tag is not loaded.
        std::optional<QString> tagName;
        MentionTap expected;
    };
    // A default MentionTap means the tap opens nothing, as for a person without an id or an
    // unknown kind. A loaded tag builds its title from the tag's name plus a suffix; otherwise the
    // mention's own text is used as it stands.
    const Case cases[] = {
        {"a person", {"user", "u7", "@Olga"}, std::nullopt, {Kind::Profile, {}}},
        {"a person without an id", {"user", "", "@ghost"}, std::nullopt, {}},
        {"everyone", {"all", "", "@all"}, std::nullopt, {Kind::Everyone, "Все участники"}},
        {"those present", {"here", "", "@here"}, std::nullopt, {Kind::Online, "Участники онлайн"}},
        {"a loaded tag", {"tag", "t1", "@design"}, QString("Дизайн"), {Kind::Tag, "@Дизайн — участники"}},
        {"a tag not loaded keeps the mention's text", {"tag", "t9", "@old-tag"}, std::nullopt, {Kind::Tag, "@old-tag"}},
        {"an unknown kind", {"channel", "c1", "#general"}, std::nullopt, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mentionTap(c.mention, c.tagName), c.expected);
    }
}

// A notice's icon and tone follow its type; a type the client does not know reads as plain
// information, and only a guest call's notice leads to a chat.
TEST(TimelineSystemRows, TakeTheIconAndToneOfTheirType) {
    // The look and the way into a chat are separate answers: "call_ended" and "rtc_call_missed"
    // are also about calls, yet they open no chat.
    const struct {
        const char *type;
        SystemRowLook look;
        bool callChat;
    } cases[] = {
        {"user_joined", {"person_add_alt", "success"}, false},
        {"user_left", {"person_remove", "muted"}, false},
        {"channel_renamed", {"edit", "accent"}, false},
        {"rtc_call_missed", {"phone_missed", "danger"}, false},
        {"call_ended", {"call_end", "danger"}, false},
        {"guest_call_thread", {"chat_bubble_outline", "accent"}, true},
        {"poll_closed", {"info_outline", "muted"}, false},
        {"", {"info_outline", "muted"}, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(systemRowLook(c.type), c.look) << c.type;
        EXPECT_EQ(systemRowOpensCallChat(c.type), c.callChat) << c.type;
    }
}
