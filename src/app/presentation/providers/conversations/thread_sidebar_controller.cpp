/*
 * Keeps two maps keyed by parent conversation, one of pinned thread entries and one of unread
 * thread ids, both passed in by the caller. The group functions build them from a flat list, and
 * the others apply one change and report which parent it touched. Functions given only a thread id
 * have to scan every parent, since the maps have no index by thread. Throughout, a key whose list
 * or set runs empty is erased.
 */
#include "presentation/providers/conversations/thread_sidebar_controller.h"

namespace vintorra {

PinnedThreadMap ThreadSidebarController::groupPinnedThreads(const QList<ThreadInfo> &threads) {
    PinnedThreadMap out;
    for (const ThreadInfo &thread : threads)
        if (thread.parentConversationId) out[*thread.parentConversationId].append(thread);
    // operator[] creates a key only when an entry is appended at once, so no parent ends up with
    // an empty list.
    return out;
}

UnreadThreadMap ThreadSidebarController::groupUnreadThreads(const QList<ThreadInfo> &threads) {
    UnreadThreadMap out;
    for (const ThreadInfo &thread : threads)
        if (thread.parentConversationId && thread.unreadCount > 0) out[*thread.parentConversationId].insert(thread.threadId);
    return out;
}

bool ThreadSidebarController::isPinnedThread(const PinnedThreadMap &pinned, const QString &threadId) {
    return pinnedParentOf(pinned, threadId).has_value();
}

std::optional<QString> ThreadSidebarController::pinnedParentOf(const PinnedThreadMap &pinned, const QString &threadId) {
    for (auto it = pinned.cbegin(); it != pinned.cend(); ++it)
        for (const ThreadInfo &thread : it.value())
            if (thread.threadId == threadId) return it.key();
    return std::nullopt;
}

bool ThreadSidebarController::applyThreadPinned(PinnedThreadMap &pinned, const ThreadPinnedFrame &frame) {
    // operator[] may create the parent's list here; the prepend below makes sure it does not stay
    // empty. Pinning B in [A, B, C] gives [B, A, C].
    QList<ThreadInfo> &list = pinned[frame.conversationId];
    list.removeIf([&](const ThreadInfo &t) { return t.threadId == frame.threadId; });
    list.prepend(frame.thread);
    return true;
}

bool ThreadSidebarController::applyThreadUnpinned(PinnedThreadMap &pinned, const ThreadUnpinnedFrame &frame) {
    // Uses find, not operator[], so unpinning under an unknown parent does not leave an empty list
    // behind.
    const auto it = pinned.find(frame.conversationId);
    if (it != pinned.end()) {
        it->removeIf([&](const ThreadInfo &t) { return t.threadId == frame.threadId; });
        if (it->isEmpty()) pinned.erase(it);
    }
    return true;
}

namespace {

// The first pinned entry of the thread, with its parent.
std::optional<std::pair<QString, qsizetype>> firstPinned(const PinnedThreadMap &pinned, const QString &threadId) {
    // Answers a key and a position, not a pointer, so callers can index their own mutable map. The
    // position holds only until that list changes, and which parent comes first follows the hash's
    // order.
    for (auto it = pinned.cbegin(); it != pinned.cend(); ++it)
        for (qsizetype i = 0; i < it.value().size(); ++i)
            if (it.value().at(i).threadId == threadId) return std::pair{it.key(), i};
    return std::nullopt;
}

} // namespace

std::optional<QString> ThreadSidebarController::applyThreadTitleUpdated(PinnedThreadMap &pinned, const ThreadTitleFrame &frame) {
    const auto at = firstPinned(pinned, frame.threadId);
    if (!at) return std::nullopt;
    // The key and position were just found, so neither operator[] can insert or run out of range.
    pinned[at->first][at->second].title = frame.title;
    return at->first;
}

std::optional<QString> ThreadSidebarController::updatePinnedThreadUnreadCount(PinnedThreadMap &pinned,
                                                                               const std::optional<QString> &lastAuthorId,
                                                                               qint64 replyCount, const QString &threadId,
                                                                               qint64 unreadCount) {
    const auto at = firstPinned(pinned, threadId);
    if (!at) return std::nullopt;
    ThreadInfo &thread = pinned[at->first][at->second];
    thread.unreadCount = unreadCount;
    thread.replyCount = replyCount;
    thread.lastAuthorId = lastAuthorId;
    return at->first;
}

void ThreadSidebarController::updateUnreadTracking(UnreadThreadMap &unread, const QString &conversationId,
                                                   const QString &threadId, qint64 unreadCount) {
    if (unreadCount > 0) {
        unread[conversationId].insert(threadId);
        return;
    }
    const auto it = unread.find(conversationId);
    if (it == unread.end()) return;
    // Removing an id that is not in the set does nothing, so repeated zero counts are harmless.
    it->remove(threadId);
    if (it->isEmpty()) unread.erase(it);
}

ThreadUnreadCleared ThreadSidebarController::clearPinnedThreadUnread(PinnedThreadMap &pinned, const QString &threadId,
                                                                     UnreadThreadMap &unread) {
    ThreadUnreadCleared out;
    if (const auto at = firstPinned(pinned, threadId)) {
        pinned[at->first][at->second].unreadCount = 0;
        out.pinnedParent = at->first;
    }
    for (auto it = unread.begin(); it != unread.end(); ++it) {
        if (!it->remove(threadId)) continue;
        out.unreadParent = it.key();
        // Copied before empty sets are erased below. Clearing T1 from {T1, T2} leaves {T2};
        // clearing it from {T1} leaves an empty set, and the parent is still reported.
        out.remaining = *it;
        break;
    }
    unread.removeIf([](const UnreadThreadMap::iterator &it) { return it->isEmpty(); });
    return out;
}

QStringList ThreadSidebarController::removePinned(PinnedThreadMap &pinned, const QString &threadId) {
    QStringList changed;
    // Parents are noted before the empty lists are dropped, so one that lost its last pin is still
    // in the answer.
    for (auto it = pinned.begin(); it != pinned.end(); ++it)
        if (it->removeIf([&](const ThreadInfo &t) { return t.threadId == threadId; }) > 0) changed.append(it.key());
    pinned.removeIf([](const PinnedThreadMap::iterator &it) { return it->isEmpty(); });
    return changed;
}

} // namespace vintorra
