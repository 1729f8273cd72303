#pragma once

#include "core/events/event_bus.h"
#include "domain/entities/conversation_frames.h"
#include "presentation/providers/conversations/thread_sidebar_controller.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>
#include <variant>

#include <qcoro/qcorotask.h>

namespace vintorra {

class ConversationsProvider;

// The threads of ConversationsProvider's lists: the pinned threads of each conversation and the
// threads with unread replies, as the user pins, unpins and retitles them and as the service's
// frames and reply counts change them; and the thread conversations the user has opened, whose
// messages are not news for the lists. One per holder, created by it; its coroutines check the holder.
class ConversationThreads {
public:
    explicit ConversationThreads(ConversationsProvider &provider);

    // Each answers whether it worked; a failure is told through the holder's `threadActionFailed`.
    QCoro::Task<bool> pin(QString threadId, QString conversationId);
    QCoro::Task<bool> unpin(QString threadId);
    QCoro::Task<bool> retitle(QString threadId, QString title);
    void applyPinned(const ThreadPinnedFrame &frame);
    void applyUnpinned(const ThreadUnpinnedFrame &frame);
    void applyRetitled(const ThreadTitleFrame &frame);

    void clearPinnedUnread(const QString &threadId);
    void trackUnread(const QString &conversationId, const QString &threadId, qint64 unreadCount);
    void updatePinnedUnreadCount(const QString &threadId, qint64 unreadCount, qint64 replyCount,
                                 const std::optional<QString> &lastAuthorId);

    // Lays over a pinned-thread listing the pins, unpins and retitles applied here since it was asked
    // for (`requestedAt`): the listing was read before them, and taking it as it is would undo them.
    void replayPinChangesSince(PinnedThreadMap &listed, const QDateTime &requestedAt) const;

    bool isKnownThreadConversation(const QString &conversationId) const;
    void registerKnownThreadConversation(const QString &conversationId) { m_known.insert(conversationId); }

    static bool isPinLimitError(const QString &message);

    void clear() {
        m_known.clear();
        m_pinChanges.clear();
    }
    void dispose() { m_openedSub.cancel(); }

private:
    // The parent's row shows the change and the holder tells its thread listeners.
    void parentChanged(const QString &parentId);

    // Longer than any request waits for its answer.
    static constexpr qint64 kPinChangeMemorySeconds = 120;
    using PinChange = std::variant<ThreadPinnedFrame, ThreadUnpinnedFrame, ThreadTitleFrame>;
    // Notes a change as applied now and forgets those older than any listing still in flight can be.
    void remember(PinChange change);

    ConversationsProvider &m_provider;
    QSet<QString> m_known;
    QList<std::pair<QDateTime, PinChange>> m_pinChanges;  // oldest first
    Subscription m_openedSub;
};

} // namespace vintorra
