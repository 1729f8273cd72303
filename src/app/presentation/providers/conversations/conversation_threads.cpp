/*
 * Applies pins, unpins, titles and unread counts of threads to the pinned and unread maps held by
 * the ConversationsProvider. Changes come in two ways: coroutines run a use case first and touch
 * the maps only after it succeeded, while the apply methods take a frame as already settled. Pins,
 * unpins and titles are also noted with their time, so that a pinned listing asked for earlier can
 * be corrected when it arrives. Once a map has changed, the parent's row is refreshed before the
 * provider's listeners are notified.
 */
#include "presentation/providers/conversations/conversation_threads.h"

#include "domain/events/conversation_events.h"
#include "domain/use_cases/conversations/pin_thread_use_case.h"
#include "domain/use_cases/conversations/unpin_thread_use_case.h"
#include "domain/use_cases/conversations/update_thread_title_use_case.h"
#include "presentation/providers/conversations/conversation_message_list.h"
#include "presentation/providers/conversations_provider.h"

#include <QPointer>

namespace vintorra {

// Threads opened through the event bus count as known from then on, until clear() empties the set.
// The callback captures this object, so it must not run after the object is gone; dispose()
// cancels the subscription.
ConversationThreads::ConversationThreads(ConversationsProvider &provider) : m_provider(provider) {
    m_openedSub = provider.m_bus.on<ThreadOpenedEvent>(
        &provider, [this](const ThreadOpenedEvent &event) { registerKnownThreadConversation(event.threadId); });
}

// Recognises the error by its text, ignoring case, and needs both words in any order: "Pin limit
// reached" matches, "Rate limit exceeded" does not.
bool ConversationThreads::isPinLimitError(const QString &message) {
    const QString lower = message.toLower();
    return lower.contains(QLatin1String("limit")) && lower.contains(QLatin1String("pin"));
}

// Call this after the map has changed: the row is rebuilt first, so listeners woken by the last
// step already find it up to date.
void ConversationThreads::parentChanged(const QString &parentId) {
    m_provider.refreshRow(parentId);
    m_provider.m_threadsDirty = true;
    m_provider.notifyListeners();
}

// The ids are taken by value because the coroutine still needs them after the co_await, when the
// caller's own strings may be gone.
QCoro::Task<bool> ConversationThreads::pin(QString threadId, QString conversationId) {
    ConversationsProvider &p = m_provider;
    QPointer<ConversationsProvider> self(&p);
    // The session number is copied before the wait so that the answer can be matched against the
    // session that asked for it.
    const quint64 session = p.m_session;
    const Result<QJsonObject> result = co_await p.m_useCases.pinThread.execute(conversationId, threadId);
    // The provider may be destroyed or move to another session during the wait. The pointer has to
    // be tested first, because p and the members of this object may no longer exist. The result is
    // then false without any signal, even if the request itself succeeded.
    if (!self || session != p.m_session) co_return false;
    if (result.isFailure()) {
        const QString message = result.errorMessage();
        Q_EMIT p.threadActionFailed(isPinLimitError(message) ? ConversationsProvider::kPinLimitText : message);
        co_return false;
    }
    // An answer that cannot be read as a frame leaves the pinned map as it is, but the pin still
    // counts as done.
    if (const auto pinned = ThreadPinnedFrame::fromJson(result.value())) applyPinned(*pinned);
    co_return true;
}

QCoro::Task<bool> ConversationThreads::unpin(QString threadId) {
    ConversationsProvider &p = m_provider;
    QPointer<ConversationsProvider> self(&p);
    const quint64 session = p.m_session;
    const Result<void> result = co_await p.m_useCases.unpinThread.execute(threadId);
    if (!self || session != p.m_session) co_return false;
    if (result.isFailure()) {
        Q_EMIT p.threadActionFailed(result.errorMessage());
        co_return false;
    }
    // Each parent the thread was removed from gets its own remembered unpin and row refresh, and
    // the listeners are notified once after the loop. With no parents nothing is remembered, yet
    // the notification still goes out.
    for (const QString &parent : ThreadSidebarController::removePinned(p.m_pinned, threadId)) {
        remember(ThreadUnpinnedFrame{threadId, parent});
        p.refreshRow(parent);
    }
    p.m_threadsDirty = true;
    p.notifyListeners();
    co_return true;
}

QCoro::Task<bool> ConversationThreads::retitle(QString threadId, QString title) {
    ConversationsProvider &p = m_provider;
    QPointer<ConversationsProvider> self(&p);
    const quint64 session = p.m_session;
    const Result<void> result = co_await p.m_useCases.updateThreadTitle.execute(threadId, title);
    if (!self || session != p.m_session) co_return false;
    if (result.isFailure()) {
        Q_EMIT p.threadActionFailed(result.errorMessage());
        co_return false;
    }
    // Remembered even if the thread is in no pinned list here, since a listing still on its way
    // may contain it under the old title.
    remember(ThreadTitleFrame{threadId, title});
    if (const auto parent = ThreadSidebarController::applyThreadTitleUpdated(p.m_pinned, {threadId, title}))
        parentChanged(*parent);
    co_return true;
}

// The frame is remembered whether or not it changes the current map, because a listing in flight
// may still lack it. Row and listeners are touched only when the map did change.
void ConversationThreads::applyPinned(const ThreadPinnedFrame &frame) {
    remember(frame);
    if (ThreadSidebarController::applyThreadPinned(m_provider.m_pinned, frame)) parentChanged(frame.conversationId);
}

void ConversationThreads::applyUnpinned(const ThreadUnpinnedFrame &frame) {
    remember(frame);
    if (ThreadSidebarController::applyThreadUnpinned(m_provider.m_pinned, frame)) parentChanged(frame.conversationId);
}

void ConversationThreads::applyRetitled(const ThreadTitleFrame &frame) {
    remember(frame);
    if (const auto parent = ThreadSidebarController::applyThreadTitleUpdated(m_provider.m_pinned, frame))
        parentChanged(*parent);
}

void ConversationThreads::remember(PinChange change) {
    const QDateTime now = m_provider.m_clock.now();
    // A listing still in flight is younger than the longest a request may wait for its answer.
    const QDateTime horizon = now.addSecs(-kPinChangeMemorySeconds);
    // With a memory of 120 seconds, a change noted at 12:00:00 survives a call at 12:02:00 and is
    // dropped by one at 12:02:01. Entries are dropped only when a new change is noted, so older
    // ones can linger; the replay filters by time itself.
    m_pinChanges.removeIf([&](const auto &entry) { return entry.first < horizon; });
    m_pinChanges.append({now, std::move(change)});
}

void ConversationThreads::replayPinChangesSince(PinnedThreadMap &listed, const QDateTime &requestedAt) const {
    // At or after: a change in the same moment as the request may have missed it, and applying one
    // the listing already shows changes nothing.
    for (const auto &[at, change] : m_pinChanges) {
        // Going from oldest to newest matters: a thread pinned and then unpinned after the request
        // must end up unpinned.
        if (at < requestedAt) continue;
        if (const auto *pinned = std::get_if<ThreadPinnedFrame>(&change)) ThreadSidebarController::applyThreadPinned(listed, *pinned);
        else if (const auto *unpinned = std::get_if<ThreadUnpinnedFrame>(&change))
            ThreadSidebarController::applyThreadUnpinned(listed, *unpinned);
        else ThreadSidebarController::applyThreadTitleUpdated(listed, std::get<ThreadTitleFrame>(change));
    }
}

void ConversationThreads::clearPinnedUnread(const QString &threadId) {
    ConversationsProvider &p = m_provider;
    // The pinned and the unread map are cleared together, but each reports its own parent. Only an
    // unread parent leads to the event, which carries what remains unread there.
    const ThreadUnreadCleared cleared = ThreadSidebarController::clearPinnedThreadUnread(p.m_pinned, threadId, p.m_unread);
    if (cleared.pinnedParent) p.refreshRow(*cleared.pinnedParent);
    if (cleared.unreadParent) {
        p.refreshRow(*cleared.unreadParent);
        p.m_bus.emit(ThreadUnreadClearedEvent(*cleared.unreadParent, threadId, cleared.remaining));
    }
    p.m_threadsDirty = true;
    p.notifyListeners();
}

void ConversationThreads::trackUnread(const QString &conversationId, const QString &threadId, qint64 unreadCount) {
    ConversationsProvider &p = m_provider;
    ThreadSidebarController::updateUnreadTracking(p.m_unread, conversationId, threadId, unreadCount);
    p.refreshRow(conversationId);
    // Runs after the tracking update so that the open message list gets the new set. If the
    // conversation has no entry left, value() gives an empty set and the list's unread marks go
    // away.
    if (p.m_selected && p.m_selected->id == conversationId) p.m_messages.updateUnreadThreadIds(p.m_unread.value(conversationId));
    p.m_threadsDirty = true;
    p.notifyListeners();
}

void ConversationThreads::updatePinnedUnreadCount(const QString &threadId, qint64 unreadCount, qint64 replyCount,
                                                  const std::optional<QString> &lastAuthorId) {
    // The controller takes the reply count before the unread count, the reverse of this method.
    // Both are qint64, so swapping them would still compile.
    const auto parent = ThreadSidebarController::updatePinnedThreadUnreadCount(m_provider.m_pinned, lastAuthorId,
                                                                               replyCount, threadId, unreadCount);
    if (parent) parentChanged(*parent);
}

// A thread is also known without having been opened if it is in the unread set of some
// conversation; a miss searches all those sets.
bool ConversationThreads::isKnownThreadConversation(const QString &conversationId) const {
    if (m_known.contains(conversationId)) return true;
    for (const QSet<QString> &threads : m_provider.m_unread)
        if (threads.contains(conversationId)) return true;
    return false;
}

} // namespace vintorra
