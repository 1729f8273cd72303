/*
 * Checks how message reactions are shown, first as plain rules and then through the running
 * timeline. The rule tests pass tables of inputs to the reactionviews functions and need no
 * fixture. The details tests drive ReactionDetailsModel while the fake client holds the full
 * reaction list back, so each test decides when an answer or an error arrives. The timeline tests
 * load the real view, find items by object name and work them, while a scripted handler records
 * the key last toggled. A reply has to be scripted before its held request is released, and events
 * pumped before the result is read.
 */
#include "presentation/providers/messages_fixture.h"
#include "presentation/widgets/messages/messages_panel_model.h"
#include "presentation/widgets/messages/reaction_details_model.h"
#include "presentation/widgets/messages/reaction_view_rules.h"

#include "core/di/service_locator.h"
#include "platform/emoji_data_set.h"
#include "timeline_harness.h"
#include "support/async_helpers.h"

#include <QJsonArray>
#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// The id is derived from the name, so a test that knows "bob" can look up the row "id-bob".
// reactionJson builds its ids the same way.
ReactionUser user(const QString &name) {
    ReactionUser u;
    u.userId = QStringLiteral("id-") + name;
    u.username = name;
    return u;
}

// The count is set apart from the names, so a case can claim more reactions than it has known
// users, or fewer. Any key but "heart" gets the thumbs-up emoji, "custom" included.
ReactionSummary summary(const QString &key, qint64 count, QStringList names = {}, bool byMe = false) {
    ReactionSummary s;
    s.reactionKey = key;
    s.reactionValue = key == QStringLiteral("heart") ? QStringLiteral("❤️") : QStringLiteral("👍");
    s.count = count;
    s.reactedByMe = byMe;
    for (const QString &n : names) s.users.append(user(n));
    return s;
}

// Presets are active unless a case says otherwise; an inactive one stands for a reaction the space
// has switched off.
ReactionPreset preset(const QString &key, const QString &value, bool active = true) {
    ReactionPreset p;
    p.reactionKey = key;
    p.reactionValue = value;
    p.isActive = active;
    return p;
}

// Keeps the order of the list, so comparing the keys checks the order of the bar as well as its
// contents.
QStringList keysOf(const QList<reactionviews::QuickReaction> &list) {
    QStringList out;
    for (const auto &r : list) out.append(r.key);
    return out;
}

// One reaction as the service sends it. With no names the users array is present but empty, which
// is how a summary arrives before anyone who reacted is known.
QJsonObject reactionJson(const QString &key, const QString &value, qint64 count, bool byMe, QStringList names = {}) {
    QJsonArray users;
    for (const QString &n : names) users.append(QJsonObject{{"user_id", "id-" + n}, {"username", n}});
    return {{"reaction_key", key}, {"reaction_value", value}, {"count", count}, {"reacted_by_me", byMe}, {"users", users}};
}

} // namespace

// Placeholders depend on both numbers: any loaded summary turns them off, and without one the
// count is used, held between 0 and 3. So {0, 5} gives 3, {0, -1} gives 0, and {1, 5} gives 0
// because there is a chip to show.
TEST(ReactionViewRules, PlaceholderChipsStandInForCountedReactionsUntilTheyLoad) {
    struct Case {
        qsizetype summaries;
        qint64 count;
        int expected;
    };
    const Case cases[] = {{0, 0, 0}, {0, -1, 0}, {0, 1, 1}, {0, 2, 2}, {0, 3, 3}, {0, 5, 3}, {1, 5, 0}, {2, 0, 0}};
    for (const Case &c : cases)
        EXPECT_EQ(reactionviews::skeletonCount(c.summaries, c.count), c.expected) << c.summaries << " " << c.count;
}

// At most five names are listed, and the remainder is the count less the names listed, not less
// the names known. With count 7 and seven names, five are listed and "+2 more" follows; with count
// 4 and two names, both are listed and "+2 more" again.
TEST(ReactionViewRules, ChipTooltipNamesFiveAndCountsTheRest) {
    struct Case {
        ReactionSummary summary;
        QString expected;
    };
    const Case cases[] = {
        {summary("heart", 3), "❤️"},  // nobody known: the reaction itself
        {summary("heart", 1, {"ann"}), "ann"},
        {summary("heart", 5, {"a", "b", "c", "d", "e"}), "a, b, c, d, e"},
        {summary("heart", 8, {"a", "b", "c", "d", "e"}), "a, b, c, d, e +3 more"},
        {summary("heart", 7, {"a", "b", "c", "d", "e", "f", "g"}), "a, b, c, d, e +2 more"},
        {summary("heart", 4, {"a", "b"}), "a, b +2 more"},
        // A count below the names known adds nothing.
        {summary("heart", 1, {"a", "b"}), "a, b"},
    };
    for (const Case &c : cases) EXPECT_EQ(reactionviews::chipTooltip(c.summary), c.expected) << c.expected.toStdString();
}

// Tells three inputs apart: no preset list and an empty list both fall back to the built-in eight,
// while a list whose presets are all inactive gives an empty bar.
TEST(ReactionViewRules, QuickBarOffersTheActivePresetsOrTheBuiltInEight) {
    const QStringList builtIn{"thumbs_up", "heart", "joy", "surprised", "thinking", "fire", "party", "eyes"};
    EXPECT_EQ(keysOf(reactionviews::quickReactions(std::nullopt)), builtIn);
    EXPECT_EQ(keysOf(reactionviews::quickReactions(QList<ReactionPreset>{})), builtIn);
    EXPECT_EQ(reactionviews::quickReactions(std::nullopt).at(1).emoji, QStringLiteral("❤️"));

    // The inactive heart in the middle is dropped and the rest keep their order. Each emoji comes
    // from the preset itself, not from the built-in table.
    const QList<ReactionPreset> presets{preset("coffee", "☕"), preset("heart", "💖", false), preset("ok", "👌")};
    const auto offered = reactionviews::quickReactions(presets);
    EXPECT_EQ(keysOf(offered), QStringList({"coffee", "ok"}));
    EXPECT_EQ(offered.at(0).emoji, QStringLiteral("☕"));
    EXPECT_TRUE(reactionviews::quickReactions(QList<ReactionPreset>{preset("a", "🅰️", false)}).isEmpty())
        << "a space that switched every preset off offers only the picker";
}

// The anchor is the bottom centre of the opener. The expected widths are 53 plus 32 for each item:
// 53 for none, 149 for three, 309 for eight. The bar is 44 high and keeps 8 from its anchor and
// from the window's edges.
TEST(ReactionViewRules, QuickBarFloatsAboveItsAnchorInsideTheWindow) {
    struct Case {
        const char *what;
        QPointF anchor;
        qsizetype items;
        QRectF expected;
        bool below;
    };
    // Traced for {500, 400} with eight items: x is 500 - 309 / 2 = 345.5 and y is 400 - 8 - 44 =
    // 348. At x 990 the bar would run past the right side, so it stops at 1000 - 8 - 309 = 683. At
    // y 60 the top lands on 8 and still fits; at y 40 it would be -12, so the bar goes below, at
    // 40 + 8 = 48.
    const QSizeF screen(1000, 800);
    const Case cases[] = {
        {"centred, 8 above", {500, 400}, 8, {345.5, 348, 309, 44}, false},
        {"left edge", {20, 400}, 8, {8, 348, 309, 44}, false},
        {"right edge", {990, 400}, 8, {683, 348, 309, 44}, false},
        {"exactly room above", {500, 60}, 8, {345.5, 8, 309, 44}, false},
        {"top of the window: under the anchor", {500, 40}, 8, {345.5, 48, 309, 44}, true},
        {"top-left corner", {0, 0}, 8, {8, 8, 309, 44}, true},
        {"only the plus button", {500, 400}, 0, {473.5, 348, 53, 44}, false},
        {"three presets at the right", {1000, 400}, 3, {1000 - 149 - 8, 348, 149, 44}, false},
    };
    for (const Case &c : cases) {
        const auto placed = reactionviews::placeQuickBar(c.anchor, screen, c.items);
        EXPECT_EQ(placed.rect, c.expected) << c.what;
        EXPECT_EQ(placed.below, c.below) << c.what;
    }
}

// Only the user's own reactions are marked: thumbs_up has four reactions but none by the user, so
// it stays plain. "custom" is the user's own but not among the eight offered, and the bar gains no
// entry for it.
TEST(ReactionViewRules, QuickBarMarksTheUsersOwnReactionsAndCountTextsAgree) {
    const QVariantList entries = reactionviews::quickBarEntries(
        reactionviews::quickReactions(std::nullopt),
        {summary("heart", 2, {}, true), summary("thumbs_up", 4, {}, false), summary("custom", 1, {}, true)});
    QStringList selected;
    for (const QVariant &e : entries)
        if (e.toMap().value("selected").toBool()) selected.append(e.toMap().value("key").toString());
    EXPECT_EQ(selected, QStringList({"heart"}));

    // The singular form covers 0 as well as 1; the plural starts at 2.
    EXPECT_EQ(reactionviews::countOnlyText(0), "0 reaction");
    EXPECT_EQ(reactionviews::countOnlyText(1), "1 reaction");
    EXPECT_EQ(reactionviews::countOnlyText(2), "2 reactions");
}

// The details sheet's state over a real message list whose full reaction lists are held back.
class ReactionDetails : public MessagesFixture {
protected:
    // Both reaction requests are held before open(), so nothing that opening the conversation asks
    // for can fill in the users early. The message starts with two summaries, of 2 and 1, that
    // name nobody, and the panel is bound once the provider has its list.
    void SetUp() override {
        MessagesFixture::SetUp();
        QJsonObject m = messageJson("m1", 1, "u2", "c1", "hello");
        m.insert("reactions", QJsonArray{reactionJson("heart", "❤️", 2, false), reactionJson("thumbs_up", "👍", 1, true)});
        m.insert("reaction_count", 3);
        history.add(m);
        client.holdReplies("message.reaction.list");
        client.holdReplies("message.reaction.list_batch");  // the summaries stay as the page brought them
        open();
        ServiceLocator::instance().reset();
        panel.bind(provider.get(), nullptr);
    }
    // Held requests are answered before the test ends.
    void TearDown() override {
        client.release("message.reaction.list");
        client.release("message.reaction.list_batch");
        pumpEvents();
    }
    MessagesPanelModel panel;
    // Declared after the panel it is started with, so it is destroyed first.
    ReactionDetailsModel details;
};

// Follows one opening through both of its states: the tabs come at once from the summaries on the
// message, and the people come with the service's answer.
TEST_F(ReactionDetails, OpensWithWhatTheMessageHoldsThenShowsWhoReacted) {
    details.startFor(&panel, "m1");
    EXPECT_TRUE(details.loading());
    EXPECT_EQ(details.tabs()->count(), 2);
    EXPECT_EQ(details.selectedTab(), 0);
    EXPECT_TRUE(details.waitingForUsers()) << "a spinner while the people are not known";
    // The count text stays empty during the load, because the spinner stands in its place; it is
    // the fallback for a load that ended without names.
    EXPECT_EQ(details.countText(), "");
    ASSERT_EQ(client.requestsOf("message.reaction.list").size(), 1);

    // Scripted after the request went out but before it is released, so the held request is
    // answered with this list.
    client.replyWith("message.reaction.list", QJsonObject{{"reactions", QJsonArray{reactionJson("heart", "❤️", 2, false, {"ann", "bob"}),
                                                    reactionJson("thumbs_up", "👍", 1, true, {"me"})}}});
    client.release("message.reaction.list");
    pumpEvents();
    EXPECT_FALSE(details.loading());
    EXPECT_FALSE(details.waitingForUsers());
    EXPECT_EQ(details.users()->count(), 2);
    // User rows are keyed by user id. The JSON carries only a username, and that is what the
    // display name shows.
    EXPECT_EQ(details.users()->valueOf("id-bob", "displayName").toString(), "bob");
    details.selectTab(1);
    EXPECT_EQ(details.users()->count(), 1);
    // A tab's key joins its position and its reaction key, so the second tab is "1:thumbs_up".
    EXPECT_EQ(details.tabs()->valueOf("1:thumbs_up", "selected").toBool(), true);
}

// After an error the model has counts but no names. The tabs from the message and the chosen tab
// both stay, and the count text follows the selection: thumbs_up reads "1 reaction", heart "2
// reactions".
TEST_F(ReactionDetails, AFailedLoadKeepsTheSummariesAndShowsCountsAsText) {
    details.startFor(&panel, "m1");
    details.selectTab(1);
    client.replyError("message.reaction.list", "boom");
    client.release("message.reaction.list");
    pumpEvents();
    EXPECT_FALSE(details.loading());
    EXPECT_EQ(details.tabs()->count(), 2);
    EXPECT_EQ(details.selectedTab(), 1);
    EXPECT_EQ(details.countText(), "1 reaction");
    details.selectTab(0);
    EXPECT_EQ(details.countText(), "2 reactions");
}

// Tab 1 was chosen while there were two tabs. The answer holds one reaction, so index 1 no longer
// exists and the selection falls back to 0, whose two users are then listed.
TEST_F(ReactionDetails, FewerReactionsFromTheServiceMoveTheSelectionBackToTheFirstTab) {
    details.startFor(&panel, "m1");
    details.selectTab(1);
    client.replyWith("message.reaction.list", QJsonObject{{"reactions", QJsonArray{reactionJson("heart", "❤️", 2, false, {"ann", "bob"})}}});
    client.release("message.reaction.list");
    pumpEvents();
    EXPECT_EQ(details.tabs()->count(), 1);
    EXPECT_EQ(details.selectedTab(), 0);
    EXPECT_EQ(details.users()->count(), 2);
}

// Puts three requests in flight: one from a sheet that is destroyed, one from an opening that is
// replaced, and one from the current opening. They are answered oldest first, and only the last
// may change what the model shows.
TEST_F(ReactionDetails, AnAnswerForAnEarlierOpeningOrAClosedSheetChangesNothing) {
    auto closing = std::make_unique<ReactionDetailsModel>();
    closing->startFor(&panel, "m1");
    details.startFor(&panel, "m1");
    details.startFor(&panel, "nope");  // reopened for a message that is not loaded: no summaries
    EXPECT_TRUE(details.empty());
    // Destroyed while its request is still held, so the answer released next arrives with no model
    // left to take it.
    closing.reset();
    // The three requests get the same reply, so a difference in the outcome can only come from
    // which opening asked.
    client.replyWith("message.reaction.list", QJsonObject{{"reactions", QJsonArray{reactionJson("heart", "❤️", 2, false, {"ann"})}}});
    client.releaseOldest("message.reaction.list");  // the closed sheet's
    pumpEvents();
    client.releaseOldest("message.reaction.list");  // the first opening of the live one
    pumpEvents();
    EXPECT_TRUE(details.empty()) << "the first opening's answer was for the earlier opening";
    // An answer to the earlier opening must not end the loading state either, since the current
    // request is still out.
    EXPECT_TRUE(details.loading());
    client.releaseOldest("message.reaction.list");
    pumpEvents();
    EXPECT_FALSE(details.empty()) << "the current opening's answer is shown";
}

namespace {

// The timeline's reactions as a user works them, over a real message list and a scripted service
// that answers toggles as the service does (the message's complete list).
class ReactionTimelineView : public MessagesFixture {
protected:
    std::unique_ptr<TimelineHarness> harness;
    // The reaction key of the latest toggle request. The tests read it to see what a tap really
    // sent.
    QString lastToggled;

    // m4 carries its reactions with names, so its chips can be drawn straight away. m5 carries
    // only a count of 5, and with the batch request held it keeps its placeholders. The hold is
    // set before open() so that the first load already meets it.
    void SetUp() override {
        MessagesFixture::SetUp();
        history.fill("c1", 1, 3);
        QJsonObject m = messageJson("m4", 4, "u2", "c1", "react to me");
        m.insert("reactions", QJsonArray{reactionJson("heart", "❤️", 2, false, {"ann", "bob"}),
                                         reactionJson("thumbs_up", "👍", 1, true, {"me"})});
        m.insert("reaction_count", 3);
        history.add(m);
        QJsonObject counted = messageJson("m5", 5, "u2", "c1", "counted, not loaded");
        counted.insert("reaction_count", 5);
        history.add(counted);
        // Replies with m4's two starting reactions plus the toggled key as one by the user. The
        // key doubles as the emoji value, which suits the picker, where the chosen emoji is the
        // key.
        client.setHandler("message.reaction.toggle", [this](const FakeWebSocketClient::Request &r) {
            lastToggled = r.payload->value("reaction_key").toString();
            return QJsonObject{{"type", "message.reaction.toggle.response"}, {"payload", QJsonObject{{"reactions", QJsonArray{reactionJson("heart", "❤️", 2, false, {"ann", "bob"}),
                                                        reactionJson("thumbs_up", "👍", 1, true, {"me"}),
                                                        reactionJson(lastToggled, lastToggled, 1, true, {"me"})}}}}};
        });
        client.holdReplies("message.reaction.list_batch");  // m5's reactions stay unloaded
        harness = std::make_unique<TimelineHarness>(clock, *provider);
        // The picker's data is cut down to one emoji, so a test knows exactly which cell to look
        // for.
        ServiceLocator::instance().registerSingleton<EmojiDataSet>(std::make_shared<EmojiDataSet>(EmojiDataSet::parse(
            "# group: Smileys & Emotion\n1F600 ; fully-qualified # 😀 E1.0 grinning face\n")));
        open();
    }

    // The views go first, so the held answers released afterwards find no delegates to update.
    void TearDown() override {
        harness.reset();
        client.release("message.reaction.list_batch");
        pumpEvents();
    }

    // Uses EXPECT because gtest's ASSERT macros need a function returning void. Callers assert on
    // the returned pointer before they go on.
    QQuickItem *showTimeline() {
        QQuickItem *timeline = harness->showTimeline();
        EXPECT_TRUE(timeline) << harness->errors().toStdString();
        return timeline;
    }
    // The first visible item of that name inside `within` (or the window), depth first.
    QQuickItem *findIn(QQuickItem *within, const QString &name) const {
        // A null `within` means the whole window, so a search in overlay() widens to the window if
        // there is no overlay.
        QList<QQuickItem *> items{within ? within : harness->window()->contentItem()};
        // Walked by index because the list grows during the loop. Children queue behind the items
        // already waiting, so a match nearer the root is returned before a deeper one. isVisible()
        // takes the ancestors into account, so an item in a hidden popup is passed over.
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (items.at(i)->objectName() == name && items.at(i)->isVisible()) return items.at(i);
            items += items.at(i)->childItems();
        }
        return nullptr;
    }
    QQuickItem *overlay() const { return harness->window()->property("overlay").value<QQuickItem *>(); }
};

} // namespace

// One session in order: tap a chip, pick from the quick bar, then pick from the full picker. After
// each step lastToggled must hold the key that step sent.
TEST_F(ReactionTimelineView, ChipsToggleAndTheQuickBarAndPickerAddReactions) {
    ASSERT_TRUE(showTimeline());
    // Chips in the service's order; the counted but unloaded message shows three placeholders.
    QQuickItem *heart = findIn(nullptr, "reactionChip_heart");
    ASSERT_TRUE(heart);
    EXPECT_EQ(heart->property("count").toInt(), 2);
    EXPECT_EQ(heart->property("tooltip").toString(), "ann, bob");
    EXPECT_TRUE(findIn(nullptr, "reactionChip_thumbs_up")->property("byMe").toBool());
    // Counts matches over the whole window, where findIn would stop at the first. Of m5's 5
    // reactions at most three get a placeholder.
    int skeletons = 0;
    QList<QQuickItem *> items{harness->window()->contentItem()};
    for (qsizetype i = 0; i < items.size(); ++i) {
        skeletons += items.at(i)->objectName() == "reactionSkeleton" && items.at(i)->isVisible();
        items += items.at(i)->childItems();
    }
    EXPECT_EQ(skeletons, 3);

    // A chip tap toggles the user's reaction at once, before the service answers.
    client.holdReplies("message.reaction.toggle");
    // With the reply held, the count going from 2 to 3 can only come from the local update.
    harness->click(heart);
    EXPECT_TRUE(message("m4").reactions.at(0).reactedByMe);
    EXPECT_EQ(message("m4").reactions.at(0).count, 3);
    client.release("message.reaction.toggle");
    pumpEvents();
    // The handler's record is read after release and pumping.
    EXPECT_EQ(lastToggled, "heart");

    // The add button opens the bar with the built-in eight, the user's own marked.
    harness->click(findIn(nullptr, "addReaction"));
    QQuickItem *bar = findIn(overlay(), "quickReactionMore");
    ASSERT_TRUE(bar);
    // The user's own thumbs_up is marked and fire, which nobody has used, is not, so the marks
    // follow the message the bar was opened for.
    QQuickItem *thumbs = findIn(overlay(), "quickReaction_thumbs_up");
    ASSERT_TRUE(thumbs);
    EXPECT_TRUE(thumbs->property("selected").toBool());
    EXPECT_FALSE(findIn(overlay(), "quickReaction_fire")->property("selected").toBool());
    harness->saveForReview("reaction-quick-bar");
    harness->click(findIn(overlay(), "quickReaction_fire"));
    pumpEvents();
    EXPECT_EQ(lastToggled, "fire");
    EXPECT_FALSE(findIn(overlay(), "quickReaction_fire")) << "picking removes the bar";

    // "+" opens the full picker; its choice is the key.
    harness->click(findIn(nullptr, "addReaction"));
    harness->click(findIn(overlay(), "quickReactionMore"));
    QQuickItem *grid = nullptr;
    // The number of tries is bounded, so a picker that does not appear fails the assertion below
    // instead of hanging the test.
    for (int i = 0; i < 20 && !grid; ++i) {  // the sheet's content is made as it opens
        harness->settle();
        grid = findIn(overlay(), "emojiGrid");
    }
    ASSERT_TRUE(grid);
    QQuickItem *cell = nullptr;
    QList<QQuickItem *> cells{grid};
    // Cells are found by their "emoji" property rather than by object name, and the walk stops at
    // the first match.
    for (qsizetype i = 0; i < cells.size() && !cell; ++i) {
        if (cells.at(i)->property("emoji").toString() == "😀") cell = cells.at(i);
        cells += cells.at(i)->childItems();
    }
    ASSERT_TRUE(cell);
    harness->saveForReview("reaction-picker");
    // The sheet may still be sliding in: the cell is tapped where it stands, not at a window point.
    QMetaObject::invokeMethod(cell, "tapped");
    harness->settle();
    EXPECT_EQ(lastToggled, "😀");
}

// The bar floats over the bottom centre of what opened it: the reactions row's add button, or the
// hover toolbar; where it lands is the placement rule's answer for that point of the window.
TEST_F(ReactionTimelineView, TheQuickBarFloatsOverTheBottomCentreOfWhatOpenedIt) {
    QQuickItem *timeline = showTimeline();
    ASSERT_TRUE(timeline);
    // Found as a QObject child of the timeline rather than through the item tree, because a popup
    // is not itself an item.
    QObject *bar = timeline->findChild<QObject *>("quickReactionBar");
    ASSERT_TRUE(bar);
    // The bar as drawn, in the window: the popup's item, whose parent is the overlay filling the window.
    const auto drawnRect = [&] {
        QQuickItem *item = findIn(nullptr, "quickReactionMore");
        // Climbs from the "+" button until the parent is as large as the window. The item reached
        // is then a direct child of the overlay, so its position is already in window coordinates.
        while (item && item->parentItem() && item->parentItem()->size() != QSizeF(harness->window()->size()))
            item = item->parentItem();
        return item ? QRectF(item->position(), item->size()) : QRectF();  // where it stands, whatever its growing scale
    };
    // Feeds the anchor's bottom centre to the same rule the table test covers, so this test checks
    // which anchor and window size the view passes, not the arithmetic. The 8 is the built-in set.
    const auto expectedFor = [&](QQuickItem *anchor) {
        const QPointF bottomCentre = anchor->mapToScene(QPointF(anchor->width() / 2, anchor->height()));
        return reactionviews::placeQuickBar(bottomCentre, QSizeF(harness->window()->size()), 8).rect;
    };

    QQuickItem *add = findIn(nullptr, "addReaction");
    ASSERT_TRUE(add);
    // Worked out before the click, from where the button stands when it is pressed.
    const QRectF fromChip = expectedFor(add);
    harness->click(add);
    // A popup counts as opened only when its enter transition has ended, so being visible is
    // accepted too.
    ASSERT_TRUE(bar->property("opened").toBool() || bar->property("visible").toBool());
    EXPECT_EQ(drawnRect(), fromChip);
    // Equal centres also show that no side clamp moved the bar, so the horizontal anchor itself is
    // tested.
    EXPECT_NEAR(fromChip.center().x(), add->mapToScene(QPointF(add->width() / 2, 0)).x(), 0.5)
        << "centred on the add button";
    QMetaObject::invokeMethod(bar, "close");
    // The first bar has to be gone before the toolbar is used, or drawnRect() could measure the
    // old one.
    for (int i = 0; i < 20 && findIn(nullptr, "quickReactionMore"); ++i) harness->settle();

    auto *hover = timeline->property("panel").value<QObject *>()->property("hover").value<QObject *>();
    // Hover is entered by calling the panel's hover object with the message id, so no mouse
    // movement is needed.
    QMetaObject::invokeMethod(hover, "enter", Q_ARG(QString, "m4"));
    harness->settle();
    QQuickItem *toolbarButton = findIn(nullptr, "toolbarReaction");
    ASSERT_TRUE(toolbarButton);
    QQuickItem *toolbar = toolbarButton->parentItem() ? toolbarButton->parentItem()->parentItem() : nullptr;
    ASSERT_TRUE(toolbar);  // the button's row, then the toolbar
    // Confirms that two steps up from the button reached the toolbar and not some other item,
    // since the expected place depends on its bottom edge.
    ASSERT_EQ(toolbar->height(), 32);
    const QRectF fromToolbar = expectedFor(toolbar);
    harness->click(toolbarButton);
    EXPECT_EQ(drawnRect(), fromToolbar);
    // If both openers gave the same place, the checks above could not tell which one the bar was
    // anchored to.
    EXPECT_NE(fromToolbar, fromChip);
}

// Calls the timeline's own method with the message id, without going through the menu. The answer
// is scripted first and not held, so the sheet can load as it opens. Rows are named by user id,
// which shows that tab 0 lists ann and bob and tab 1 only "me".
TEST_F(ReactionTimelineView, TheMenuOpensTheDetailsSheetListingWhoReacted) {
    QQuickItem *timeline = showTimeline();
    ASSERT_TRUE(timeline);
    client.replyWith("message.reaction.list", QJsonObject{{"reactions", QJsonArray{reactionJson("heart", "❤️", 2, false, {"ann", "bob"}),
                                                    reactionJson("thumbs_up", "👍", 1, true, {"me"})}}});
    QMetaObject::invokeMethod(timeline, "openReactionDetails", Q_ARG(QString, "m4"));
    // Gives the sheet's content and the answer several turns to arrive before the rows are looked
    // up.
    for (int i = 0; i < 5; ++i) harness->settle();
    EXPECT_TRUE(findIn(overlay(), "reactionTab0"));
    EXPECT_TRUE(findIn(overlay(), "reactionTab1"));
    EXPECT_TRUE(findIn(overlay(), "reactionUser_id-ann"));
    EXPECT_TRUE(findIn(overlay(), "reactionUser_id-bob"));
    harness->saveForReview("reaction-details");
    QMetaObject::invokeMethod(findIn(overlay(), "reactionTab1"), "clicked");  // the sheet may still be sliding in
    harness->settle();
    EXPECT_TRUE(findIn(overlay(), "reactionUser_id-me"));
    EXPECT_FALSE(findIn(overlay(), "reactionUser_id-ann"));
}

TEST_F(ReactionTimelineView, ARightClickOnAChipOpensOnlyTheDetailsNotTheMessageMenu) {
    ASSERT_TRUE(showTimeline());
    client.replyWith("message.reaction.list", QJsonObject{{"reactions", QJsonArray{reactionJson("heart", "❤️", 2, false, {"ann", "bob"}),
                                                    reactionJson("thumbs_up", "👍", 1, true, {"me"})}}});
    QQuickItem *heart = findIn(nullptr, "reactionChip_heart");
    ASSERT_TRUE(heart);
    // The scene point serves as the window point, because the content item fills the window.
    const QPoint at = heart->mapToScene(QPointF(heart->width() / 2, heart->height() / 2)).toPoint();
    QTest::mouseClick(harness->window(), Qt::RightButton, Qt::NoModifier, at);
    for (int i = 0; i < 5; ++i) harness->settle();
    EXPECT_TRUE(findIn(overlay(), "reactionUser_id-ann")) << "the details sheet lists who reacted";
    // Gathers the names of visible menu items from the whole window, so a failure prints which
    // entries appeared.
    QStringList menuEntries;
    QList<QQuickItem *> items{harness->window()->contentItem()};
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items.at(i)->objectName().startsWith("menu_") && items.at(i)->isVisible()) menuEntries << items.at(i)->objectName();
        items += items.at(i)->childItems();
    }
    EXPECT_TRUE(menuEntries.isEmpty()) << menuEntries.join(", ").toStdString();

    // Elsewhere on the message the right click still opens its menu.
    QQuickItem *text = findIn(nullptr, "reactionChip_thumbs_up");
    // A point 200 to the right of the thumbs_up chip at the chip's own height, so the click lands
    // beside the chips and not on one.
    const QPoint beside = text->mapToScene(QPointF(text->width() + 200, text->height() / 2)).toPoint();
    QTest::keyClick(harness->window(), Qt::Key_Escape);
    // The sheet needs time to close, and the next click must reach the timeline and not the sheet.
    for (int i = 0; i < 20 && findIn(overlay(), "reactionUser_id-ann"); ++i) harness->settle();
    ASSERT_FALSE(findIn(overlay(), "reactionUser_id-ann")) << "Escape closes the details sheet";
    QTest::mouseClick(harness->window(), Qt::RightButton, Qt::NoModifier, beside);
    // Searches by prefix, so the check does not depend on which entries the menu offers.
    auto menuShown = [&] {
        QList<QQuickItem *> all{harness->window()->contentItem()};
        for (qsizetype i = 0; i < all.size(); ++i) {
            if (all.at(i)->objectName().startsWith("menu_") && all.at(i)->isVisible()) return true;
            all += all.at(i)->childItems();
        }
        return false;
    };
    // The menu is made on first use, over a few turns of the event loop on a slow (instrumented) build.
    for (int i = 0; i < 20 && !menuShown(); ++i) harness->settle();
    EXPECT_TRUE(menuShown());
}
