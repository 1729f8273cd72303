/*
 * Turns reports of visible rows into paging and the jump flag, and runs scrolls that end in a
 * timed highlight. A scroll looks its message up in the source, moves the attached list and sets
 * the highlight once the animation has ended. The screen can go away during any wait, so each
 * coroutine checks that it still exists before touching its members again.
 */
#include "presentation/screens/main_screen_scroll.h"

#include "core/utils/task.h"
#include "presentation/screens/message_scroll_source.h"
#include "presentation/services/snack_bar_service.h"

#include <QVariant>

#include <algorithm>
#include <exception>

namespace vintorra {

MainScreenScroll::MainScreenScroll(MessageScrollSource &source, Clock &clock, SnackBarService *snackBar,
                                   QObject *parent)
    : QObject(parent), m_source(source), m_clock(clock), m_snackBar(snackBar) {}

MainScreenScroll::~MainScreenScroll() = default;

void MainScreenScroll::attachList(MessageListScroller *list) { m_list = list; }

// A list that detaches after its successor has attached must not clear the successor, hence the
// comparison.
void MainScreenScroll::detachList(MessageListScroller *list) {
    if (m_list == list) m_list = nullptr;
}

void MainScreenScroll::onScroll(const QVariantList &visibleIndexes) {
    QList<int> indexes;
    indexes.reserve(visibleIndexes.size());
    for (const QVariant &value : visibleIndexes) indexes.append(value.toInt());
    onScroll(indexes);
}

void MainScreenScroll::onScroll(const QList<int> &visibleIndexes) {
    if (m_disposed || visibleIndexes.isEmpty()) return;
    const auto [lowest, highest] = std::minmax_element(visibleIndexes.begin(), visibleIndexes.end());

    // Rows 3 to 12 visible give a lowest of 3, so the jump is offered; rows 0 to 9 withdraw it.
    const bool showJump = *lowest > 0;
    if (showJump != m_showScrollToBottom) {
        m_showScrollToBottom = showJump;
        Q_EMIT changed();
    }

    // The loading row counts as a row while older messages remain.
    const bool more = m_source.hasMoreOlder();
    const int rows = m_source.messageCount() + (more ? 1 : 0);
    // With 50 messages and older ones remaining there are 51 rows: a highest visible row of 45
    // stops here, 46 goes on to load.
    if (*highest < rows - kPagingThreshold) return;
    if (!more || m_source.isLoadingOlder()) return;
    const std::optional<QString> conversation = m_source.selectedConversationId();
    if (!conversation) return;
    // Not awaited: while it runs the holder reports it is loading, so no second page starts.
    spawn(m_source.loadMessages(*conversation, m_source.oldestLoadedMsgIndex()), "MainScreenScroll.loadOlder");
}

// The id is taken by value because the coroutine still needs it after its waits, when a caller's
// string may be gone.
QCoro::Task<> MainScreenScroll::scrollToMessage(QString messageId) {
    QPointer<MainScreenScroll> self(this);
    std::optional<int> position = m_source.positionOfMessage(messageId);
    if (!position) {
        const std::optional<qint64> msgIndex = m_source.findMsgIndexOfMessage(messageId);
        const std::optional<QString> conversation = m_source.selectedConversationId();
        if (!msgIndex || !conversation) {
            if (!m_disposed && m_snackBar) m_snackBar->showMessage(QStringLiteral("Сообщение не найдено."), 4s);
            co_return;
        }
        auto loading = m_source.loadMessagesAround(*conversation, *msgIndex);
        co_await loading;
        // `self` is tested first: reading `m_disposed` from a destroyed object would be invalid.
        if (!self || m_disposed) co_return;
        // The load has replaced the window, so the position is looked up again; a message still
        // absent ends the call without a notice.
        position = m_source.positionOfMessage(messageId);
        if (!position) co_return;
    }
    if (!m_list) co_return;
    auto scrolling = m_list->scrollTo(*position, 0.5, MessageListScroller::Curve::EaseInOut, kScrollDuration);
    co_await scrolling;
    if (self && !m_disposed) setHighlight(messageId);
}

QCoro::Task<> MainScreenScroll::scrollToAttention() {
    QPointer<MainScreenScroll> self(this);
    const qint64 cursor = m_source.combinedAttentionCursorMsgIndex();
    if (cursor <= 0) co_return;
    const std::optional<int> position = m_source.positionOfMsgIndex(cursor);
    if (!position || !m_list) co_return;
    // The id is read before the scroll, since the list may change during the animation and the
    // position could then name another message.
    const QString messageId = m_source.messageIdAt(*position);

    // Holds a scroll failure until the marker and highlight are dealt with; it stays null on
    // success, so nothing is rethrown.
    std::exception_ptr failure;
    try {
        auto scrolling = m_list->scrollTo(*position, 0.3, MessageListScroller::Curve::EaseInOut, kScrollDuration);
        co_await scrolling;
    } catch (...) {
        failure = std::current_exception();
    }
    if (self && !m_disposed) {
        m_source.dismissAttentionOnClick();
        setHighlight(messageId);
    }
    if (failure) std::rethrow_exception(failure);
}

void MainScreenScroll::scrollToBottom(bool animate) {
    if (!m_list) return;
    if (!animate) {
        m_list->jumpTo(0);
        return;
    }
    spawn(m_list->scrollTo(0, 0.0, MessageListScroller::Curve::EaseOut, kScrollDuration), "MainScreenScroll.scrollToBottom");
}

void MainScreenScroll::goToMessage(const QString &messageId) {
    spawn(scrollToMessage(messageId), "MainScreenScroll.scrollToMessage");
}

void MainScreenScroll::goToAttention() { spawn(scrollToAttention(), "MainScreenScroll.scrollToAttention"); }

// A new highlight always gets its full 2 s and ends the previous one.
void MainScreenScroll::setHighlight(const QString &messageId) {
    m_highlightTimer.reset();
    m_highlightedMessageId = messageId;
    Q_EMIT changed();
    m_highlightTimer = m_clock.startTimer(kHighlightDuration, false, this, [this] {
        m_highlightTimer.reset();
        m_highlightedMessageId.clear();
        Q_EMIT changed();
    });
}

// A coroutine that resumes after this finds the flag set and starts no new highlight timer. The
// highlighted id is left as it is and no signal is sent.
void MainScreenScroll::dispose() {
    m_disposed = true;
    m_highlightTimer.reset();
}

} // namespace vintorra
