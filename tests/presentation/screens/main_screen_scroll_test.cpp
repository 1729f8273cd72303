/*
 * Runs MainScreenScroll against a fake message source, a fake list and a manual clock, so that
 * paging, jumps, highlights and disposal can be checked without a screen. The object under test
 * reads positions and cursors from the source and sends scrolls to the attached list, whose
 * animations run on the same clock as the highlight timers. A call that scrolls stays suspended
 * until the test advances the clock and is held in Pending; runTask serves the calls that end
 * without a clock step. Positions count from the newest message, so index 0 is the bottom of the
 * chat and higher indices are older messages.
 */
#include "presentation/screens/main_screen_scroll.h"
#include "presentation/screens/message_list_scroller.h"
#include "presentation/screens/message_scroll_source.h"
#include "presentation/services/snack_bar_service.h"
#include "support/async_helpers.h"
#include "support/manual_clock.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

struct ScrolledMessage {
    QString id;
    qint64 msgIndex = 0;
};

// The open conversation's loaded messages, newest first, as the messages holder would hold them.
class FakeScrollSource final : public MessageScrollSource {
public:
    std::optional<QString> conversation = QStringLiteral("c1");
    // The position in this list is the row index the list scroller receives. The order must stay
    // newest first, since oldestLoadedMsgIndex takes the last element.
    QList<ScrolledMessage> loaded;
    bool moreOlder = false;
    // Set by loadMessages and cleared by the test itself, which keeps a page in flight across
    // several scroll events.
    bool loadingOlder = false;
    // Known to the holder beyond the loaded list (as a search hit or a reply would be).
    QHash<QString, qint64> known;
    // What loading around a message brings in.
    QList<ScrolledMessage> around;
    // Makes loadMessagesAround throw after it has recorded the request, leaving loaded as it was.
    bool aroundFails = false;
    // A msgIndex, not a position; 0 means that nothing needs attention. It may point at a message
    // that is not loaded.
    qint64 attentionCursor = 0;
    int dismissals = 0;

    struct PageRequest {
        QString conversationId;
        std::optional<qint64> before;
    };
    QList<PageRequest> pageRequests;
    QList<qint64> aroundRequests;

    // Ids and indices run down together: messages(10) gives m100 at position 0 to m91 at position
    // 9, so with the default start a position is 100 minus the index. A count of 0 gives an empty
    // list.
    static QList<ScrolledMessage> messages(int count, qint64 newestIndex = 100) {
        QList<ScrolledMessage> list;
        for (int i = 0; i < count; ++i) list.append({QStringLiteral("m%1").arg(newestIndex - i), newestIndex - i});
        return list;
    }

    std::optional<QString> selectedConversationId() const override { return conversation; }
    int messageCount() const override { return static_cast<int>(loaded.size()); }
    bool hasMoreOlder() const override { return moreOlder; }
    bool isLoadingOlder() const override { return loadingOlder; }
    std::optional<int> positionOfMessage(const QString &messageId) const override {
        for (int i = 0; i < loaded.size(); ++i)
            if (loaded[i].id == messageId) return i;
        return std::nullopt;
    }
    std::optional<int> positionOfMsgIndex(qint64 msgIndex) const override {
        for (int i = 0; i < loaded.size(); ++i)
            if (loaded[i].msgIndex == msgIndex) return i;
        return std::nullopt;
    }
    // value() returns a default element for a position outside the list, so the result is then a
    // null string instead of an out-of-range access.
    QString messageIdAt(int position) const override { return loaded.value(position).id; }
    std::optional<qint64> oldestLoadedMsgIndex() const override {
        if (loaded.isEmpty()) return std::nullopt;
        return loaded.last().msgIndex;
    }
    // A hit in known yields only the index. The message still has no position, so it must be
    // loaded before the list can scroll to it.
    std::optional<qint64> findMsgIndexOfMessage(const QString &messageId) const override {
        if (const auto position = positionOfMessage(messageId)) return loaded[*position].msgIndex;
        if (known.contains(messageId)) return known.value(messageId);
        return std::nullopt;
    }
    // Stays "loading" until the test ends the page.
    QCoro::Task<> loadMessages(QString conversationId, std::optional<qint64> beforeMsgIndex) override {
        // QCoro tasks start running at the call and nothing is awaited here, so the request is
        // already recorded when the call returns. Only loadingOlder makes the page look
        // unfinished.
        pageRequests.append({conversationId, beforeMsgIndex});
        loadingOlder = true;
        co_return;
    }
    QCoro::Task<> loadMessagesAround(QString conversationId, qint64 msgIndex) override {
        aroundRequests.append(msgIndex);
        if (aroundFails) throw std::runtime_error("load around failed");
        // The loaded messages are replaced, not extended, so a position found before this call no
        // longer holds and has to be looked up again.
        loaded = around;
        co_return;
    }
    qint64 combinedAttentionCursorMsgIndex() const override { return attentionCursor; }
    void dismissAttentionOnClick() override { ++dismissals; }
};

// The list on screen: every scroll takes its duration on the clock, and can be told to fail.
class FakeListScroller final : public MessageListScroller {
public:
    explicit FakeListScroller(Clock &clock) : m_clock(clock) {}

    struct Scroll {
        int index;
        double alignment;
        Curve curve;
        Millis duration;
    };
    QList<Scroll> scrolls;
    QList<int> jumps;
    bool failScrolls = false;

    QCoro::Task<> scrollTo(int index, double alignment, Curve curve, Millis duration) override {
        // Recorded before the wait, so a test can inspect the request while the animation is still
        // running. The failure flag is read after the wait, so a failing scroll also takes its
        // full duration.
        scrolls.append({index, alignment, curve, duration});
        auto animation = m_clock.delay(duration);
        co_await animation;
        if (failScrolls) throw std::runtime_error("scroll failed");
    }
    void jumpTo(int index) override { jumps.append(index); }

private:
    Clock &m_clock;
};

// Member order matters: the clock is built first and destroyed last, because the snack bar, the
// list and the scroll object are all built on it. The spy already listens when the constructor
// attaches the list, so a later count of 0 also shows that attaching emits no change.
struct MainScreenScrollTest : ::testing::Test {
    ManualClock clock;
    SnackBarService snackBar{clock};
    FakeScrollSource source;
    FakeListScroller list{clock};
    MainScreenScroll scroll{source, clock, &snackBar};
    QSignalSpy rebuilds{&scroll, &MainScreenScroll::changed};

    MainScreenScrollTest() { scroll.attachList(&list); }
};

TEST_F(MainScreenScrollTest, PagesOlderMessagesOnlyNearTheEndAndOnlyWhenThereIsMore) {
    struct Case {
        const char *what;
        int messages;
        bool more;
        bool loading;
        bool selected;
        int highestVisible;
        bool expectRequest;
    };
    // With older messages left, the list has one extra row for the loading indicator: 30 messages
    // make 31 rows, numbered 0 to 30. Item 26, with four rows after it, is the first to ask for a
    // page.
    const Case cases[] = {
        {"31 rows: item 25 is still too far", 30, true, false, true, 25, false},
        {"31 rows: item 26 starts paging", 30, true, false, true, 26, true},
        {"nothing left on the service", 30, false, false, true, 29, false},
        {"a page is already loading", 30, true, true, true, 29, false},
        {"no conversation selected", 30, true, false, false, 29, false},
        {"an empty list with more: the loading row alone", 0, true, false, true, 0, true},
    };
    for (const Case &c : cases) {
        // Each case needs its own source, because a request sets loadingOlder and would silence
        // the cases after it.
        FakeScrollSource src;
        src.loaded = FakeScrollSource::messages(c.messages);
        src.moreOlder = c.more;
        src.loadingOlder = c.loading;
        if (!c.selected) src.conversation.reset();
        MainScreenScroll subject(src, clock, &snackBar);
        // The lower item is kept from going below 0, so the empty-list case reports {0, 0}, its
        // single loading row.
        subject.onScroll(QList<int>{std::max(0, c.highestVisible - 3), c.highestVisible});
        ASSERT_EQ(src.pageRequests.size(), c.expectRequest ? 1 : 0) << c.what;
        if (!c.expectRequest) continue;
        EXPECT_EQ(src.pageRequests[0].conversationId, "c1") << c.what;
        // The page goes before the oldest loaded message, or from the newest when none is loaded.
        const std::optional<qint64> expectedBefore =
            c.messages > 0 ? std::optional<qint64>(100 - c.messages + 1) : std::nullopt;
        // With 30 messages from m100 down, the oldest is m71: 100 - 30 + 1.
        EXPECT_EQ(src.pageRequests[0].before, expectedBefore) << c.what;
    }
}

TEST_F(MainScreenScrollTest, OnePageAtATimeWhileScrollEventsKeepComing) {
    source.loaded = FakeScrollSource::messages(30);
    source.moreOlder = true;
    // Item 28 is close enough to the end to ask for a page. The fake then reports a page in
    // flight, so the next two events must be ignored although they lie even nearer the end.
    scroll.onScroll(QList<int>{26, 27, 28});
    scroll.onScroll(QList<int>{27, 28, 29});
    scroll.onScroll(QVariantList{28, 29, 30});
    EXPECT_EQ(source.pageRequests.size(), 1);

    // The page arrived: the next one starts from the new oldest message.
    source.loadingOlder = false;
    source.loaded += FakeScrollSource::messages(20, 70);
    // m70 to m51 have joined m100 to m71, which makes 50 messages and 51 rows. Item 47 has three
    // rows after it, so it is near the end again.
    scroll.onScroll(QList<int>{46, 47});
    ASSERT_EQ(source.pageRequests.size(), 2);
    EXPECT_EQ(source.pageRequests[1].before, 51);
}

TEST_F(MainScreenScrollTest, JumpToNewestIsOfferedAwayFromTheBottomAndRebuildsOnlyOnChange) {
    source.loaded = FakeScrollSource::messages(30);
    scroll.onScroll(QList<int>{});
    EXPECT_FALSE(scroll.showScrollToBottom());
    EXPECT_EQ(rebuilds.size(), 0) << "no visible item: nothing happens";

    // The lowest visible item decides, and the items may arrive unsorted. Here it is 3 and the
    // button appears; with 2 it stays and no second signal is sent; with 0 it goes.
    scroll.onScroll(QList<int>{5, 3, 4});
    EXPECT_TRUE(scroll.showScrollToBottom());
    scroll.onScroll(QList<int>{2, 3});
    EXPECT_EQ(rebuilds.size(), 1);

    scroll.onScroll(QList<int>{0, 1, 2});
    EXPECT_FALSE(scroll.showScrollToBottom());
    scroll.onScroll(QList<int>{1, 0});
    EXPECT_EQ(rebuilds.size(), 2);
}

TEST_F(MainScreenScrollTest, ScrollingToALoadedMessageCentresItThenHighlightsItForTwoSeconds) {
    source.loaded = FakeScrollSource::messages(10);
    // m96 is at position 4 of m100 to m91. The scroll is requested before the first suspension, so
    // it is recorded although the clock has not moved.
    Pending<void> going(scroll.scrollToMessage("m96"));
    ASSERT_EQ(list.scrolls.size(), 1);
    EXPECT_EQ(list.scrolls[0].index, 4);
    EXPECT_EQ(list.scrolls[0].alignment, 0.5);
    EXPECT_EQ(list.scrolls[0].curve, MessageListScroller::Curve::EaseInOut);
    EXPECT_EQ(list.scrolls[0].duration, Millis{300});
    EXPECT_TRUE(scroll.highlightedMessageId().isEmpty()) << "the highlight follows the scroll";

    clock.advance(Millis{300});
    ASSERT_TRUE(going.done());
    going.value();
    EXPECT_EQ(scroll.highlightedMessageId(), "m96");
    // The highlight begins when the scroll ends, at 300 ms, so it lasts until 2300 ms on the
    // clock; 2299 ms is the last moment it must still show.
    clock.advance(Millis{1999});
    EXPECT_EQ(scroll.highlightedMessageId(), "m96");
    clock.advance(Millis{1});
    EXPECT_TRUE(scroll.highlightedMessageId().isEmpty());
}

TEST_F(MainScreenScrollTest, ASecondHighlightWithinTwoSecondsMovesAndGetsItsFullTime) {
    source.loaded = FakeScrollSource::messages(10);
    Pending<void> first(scroll.scrollToMessage("m100"));
    clock.advance(Millis{300});
    clock.advance(Millis{1000});
    // This scroll starts at 1300 ms and ends at 1600 ms, so its highlight lasts until 3600 ms. The
    // checks below fall at 2600 ms, past the end of the first timer, and at 3600 ms.
    Pending<void> second(scroll.scrollToMessage("m99"));
    clock.advance(Millis{300});
    ASSERT_TRUE(second.done());
    EXPECT_EQ(scroll.highlightedMessageId(), "m99");
    // The first highlight's timer would have ended at 2.3 s; it must not cut the second short.
    clock.advance(Millis{1000});
    EXPECT_EQ(scroll.highlightedMessageId(), "m99");
    clock.advance(Millis{1000});
    EXPECT_TRUE(scroll.highlightedMessageId().isEmpty());
}

TEST_F(MainScreenScrollTest, AMessageOutsideTheLoadedListIsLoadedAroundFirst) {
    source.loaded = FakeScrollSource::messages(10);
    source.known.insert("m40", 40);
    source.around = FakeScrollSource::messages(21, 50); // m50 … m30: m40 at position 10
    // The fake load completes without waiting, so both the load request and the scroll after it
    // are recorded before the clock moves.
    Pending<void> going(scroll.scrollToMessage("m40"));
    EXPECT_EQ(source.aroundRequests, QList<qint64>{40});
    ASSERT_EQ(list.scrolls.size(), 1);
    EXPECT_EQ(list.scrolls[0].index, 10);
    clock.advance(Millis{300});
    going.value();
    EXPECT_EQ(scroll.highlightedMessageId(), "m40");
    EXPECT_FALSE(snackBar.shown());
}

TEST_F(MainScreenScrollTest, MessagesThatCannotBeReachedEndQuietlyOrWithTheNotFoundNote) {
    source.loaded = FakeScrollSource::messages(10);

    // Known nowhere: the note, and no loading at all.
    runTask(scroll.scrollToMessage("nowhere"));
    EXPECT_TRUE(snackBar.shown());
    EXPECT_EQ(snackBar.text(), "Сообщение не найдено.");
    EXPECT_TRUE(source.aroundRequests.isEmpty());
    // Cleared so that the next check sees only what the following call shows.
    snackBar.dismiss();

    // Known, but loading around it does not bring it in: skipped without a note.
    source.known.insert("m7", 7);
    source.around = FakeScrollSource::messages(5, 20);
    runTask(scroll.scrollToMessage("m7"));
    EXPECT_FALSE(snackBar.shown());
    EXPECT_TRUE(list.scrolls.isEmpty());
    EXPECT_TRUE(scroll.highlightedMessageId().isEmpty());

    // Nothing selected: the note again, even for a known message.
    source.conversation.reset();
    // Loading around a message takes a conversation id, so without a selection even a known index
    // leads nowhere.
    runTask(scroll.scrollToMessage("m7"));
    EXPECT_TRUE(snackBar.shown());
    EXPECT_EQ(snackBar.text(), "Сообщение не найдено.");
}

TEST_F(MainScreenScrollTest, FailuresOfLoadingAndScrollingReachTheCaller) {
    // Nothing is loaded yet, so m7 can only be reached through the load, which throws.
    source.known.insert("m7", 7);
    source.aroundFails = true;
    EXPECT_THROW(runTask(scroll.scrollToMessage("m7")), std::runtime_error);

    source.loaded = FakeScrollSource::messages(10);
    list.failScrolls = true;
    Pending<void> going(scroll.scrollToMessage("m100"));
    clock.advance(Millis{300});
    ASSERT_TRUE(going.failed());
    // The exception leaves scrollToMessage before its highlight step. scrollToAttention differs:
    // it highlights even after a failed scroll.
    EXPECT_TRUE(scroll.highlightedMessageId().isEmpty());
}

TEST_F(MainScreenScrollTest, AttentionScrollDismissesAndHighlightsEvenWhenTheScrollFails) {
    source.loaded = FakeScrollSource::messages(10);

    runTask(scroll.scrollToAttention());
    EXPECT_TRUE(list.scrolls.isEmpty()) << "nothing needs attention";
    EXPECT_EQ(source.dismissals, 0);

    // The cursor 97 is at position 3 of m100 to m91. The highlight needs an id, so it comes from
    // the message found at that position.
    source.attentionCursor = 97;
    Pending<void> going(scroll.scrollToAttention());
    ASSERT_EQ(list.scrolls.size(), 1);
    EXPECT_EQ(list.scrolls[0].index, 3);
    EXPECT_EQ(list.scrolls[0].alignment, 0.3);
    EXPECT_EQ(source.dismissals, 0) << "dismissed once the scroll is over";
    clock.advance(Millis{300});
    going.value();
    EXPECT_EQ(source.dismissals, 1);
    EXPECT_EQ(scroll.highlightedMessageId(), "m97");

    list.failScrolls = true;
    source.attentionCursor = 95;
    Pending<void> failing(scroll.scrollToAttention());
    clock.advance(Millis{300});
    ASSERT_TRUE(failing.failed());
    EXPECT_EQ(source.dismissals, 2);
    EXPECT_EQ(scroll.highlightedMessageId(), "m95");

    // Not loaded: nothing scrolls and nothing is dismissed.
    source.attentionCursor = 12;
    runTask(scroll.scrollToAttention());
    EXPECT_EQ(list.scrolls.size(), 2);
    EXPECT_EQ(source.dismissals, 2);
}

TEST_F(MainScreenScrollTest, ScrollToBottomAnimatesOrJumpsAndNeedsAListOnScreen) {
    // The source is empty here, so the request for index 0 goes out whatever the number of loaded
    // messages.
    scroll.scrollToBottom();
    ASSERT_EQ(list.scrolls.size(), 1);
    EXPECT_EQ(list.scrolls[0].index, 0);
    EXPECT_EQ(list.scrolls[0].alignment, 0.0);
    EXPECT_EQ(list.scrolls[0].curve, MessageListScroller::Curve::EaseOut);
    clock.advance(Millis{300});

    scroll.scrollToBottom(false);
    EXPECT_EQ(list.jumps, QList<int>{0});
    EXPECT_EQ(list.scrolls.size(), 1);

    scroll.detachList(&list);
    scroll.scrollToBottom();
    scroll.scrollToBottom(false);
    EXPECT_EQ(list.scrolls.size(), 1);
    EXPECT_EQ(list.jumps.size(), 1);
}

TEST_F(MainScreenScrollTest, AListThatLeavesTheScreenDetachesItself) {
    source.loaded = FakeScrollSource::messages(10);
    {
        FakeListScroller shortLived(clock);
        // This replaces the list attached by the fixture. Once shortLived is destroyed nothing is
        // attached; the earlier list does not come back.
        scroll.attachList(&shortLived);
        EXPECT_TRUE(scroll.isListAttached());
    }
    EXPECT_FALSE(scroll.isListAttached());
    // m100 is loaded, yet without a list the call ends with no clock step, and a message that was
    // not scrolled to gets no highlight.
    runTask(scroll.scrollToMessage("m100"));
    EXPECT_TRUE(scroll.highlightedMessageId().isEmpty());
}

TEST_F(MainScreenScrollTest, DisposeLeavesNoTimerAndNoLateHighlight) {
    source.loaded = FakeScrollSource::messages(10);
    Pending<void> first(scroll.scrollToMessage("m100"));
    clock.advance(Millis{300});
    Pending<void> second(scroll.scrollToMessage("m99"));
    // At this point the highlight timer of m100 and the scroll to m99 are both running. Dispose
    // has to stop the first, while the second belongs to the list and runs out by itself.
    scroll.dispose();
    EXPECT_EQ(clock.activeTimerCount(), 1) << "only the running scroll's animation";
    clock.advance(Millis{300});
    ASSERT_TRUE(second.done());
    // The resumed coroutine has to notice the disposal. m100 stays set because the timer that
    // would have cleared it is gone.
    EXPECT_EQ(scroll.highlightedMessageId(), "m100") << "no new highlight after dispose";
    EXPECT_EQ(clock.activeTimerCount(), 0);
}

} // namespace
