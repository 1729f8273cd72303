#pragma once

#include "domain/entities/conversation_frames.h"
#include "domain/entities/thread_info.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace vintorra {

// Pinned threads per parent conversation, most recently pinned first after live pins; a key is
// present only while its list is non-empty.
using PinnedThreadMap = QHash<QString, QList<ThreadInfo>>;
// Threads with unread replies per parent conversation; a key goes when its set runs empty.
using UnreadThreadMap = QHash<QString, QSet<QString>>;

// What clearing a thread's unread mark changed.
struct ThreadUnreadCleared {
    std::optional<QString> pinnedParent;  // the parent whose pinned entry was touched
    std::optional<QString> unreadParent;  // the parent whose unread set held the thread
    QSet<QString> remaining;              // that parent's unread threads left
};

// The rules of the thread maps; keeps nothing of its own. The functions that change a map answer
// which parent changed, so the lists can update that row alone.
class ThreadSidebarController {
public:
    ThreadSidebarController() = delete;

    // Threads without a parent are dropped; input order is kept per parent.
    static PinnedThreadMap groupPinnedThreads(const QList<ThreadInfo> &threads);
    // The threads with a parent and at least one unread reply.
    static UnreadThreadMap groupUnreadThreads(const QList<ThreadInfo> &threads);
    static bool isPinnedThread(const PinnedThreadMap &pinned, const QString &threadId);
    // The parent a thread is pinned under.
    static std::optional<QString> pinnedParentOf(const PinnedThreadMap &pinned, const QString &threadId);

    // The thread goes to the front of its parent's list, replacing an earlier entry for it.
    static bool applyThreadPinned(PinnedThreadMap &pinned, const ThreadPinnedFrame &frame);
    // Removes the thread from its parent's list (true also when it was not there).
    static bool applyThreadUnpinned(PinnedThreadMap &pinned, const ThreadUnpinnedFrame &frame);
    // Retitles the first pinned entry of the thread; the parent changed, or none when not pinned.
    static std::optional<QString> applyThreadTitleUpdated(PinnedThreadMap &pinned, const ThreadTitleFrame &frame);
    // New counts on the first pinned entry of the thread; the parent changed, or none when not pinned.
    static std::optional<QString> updatePinnedThreadUnreadCount(PinnedThreadMap &pinned,
                                                                const std::optional<QString> &lastAuthorId,
                                                                qint64 replyCount, const QString &threadId,
                                                                qint64 unreadCount);
    // Unread above 0 adds the thread to its parent's set, else removes it.
    static void updateUnreadTracking(UnreadThreadMap &unread, const QString &conversationId, const QString &threadId,
                                     qint64 unreadCount);
    // Zeroes the pinned entry's unread count and takes the thread out of the first unread set
    // holding it; `unreadParent` is none when no set held it.
    static ThreadUnreadCleared clearPinnedThreadUnread(PinnedThreadMap &pinned, const QString &threadId,
                                                       UnreadThreadMap &unread);
    // Removes the thread from every pinned list; answers the parents that changed.
    static QStringList removePinned(PinnedThreadMap &pinned, const QString &threadId);
};

} // namespace vintorra
