#pragma once

#include "core/events/event_bus.h"
#include "domain/entities/conversation_frames.h"

#include <QSet>
#include <QString>

#include <optional>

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

    bool isKnownThreadConversation(const QString &conversationId) const;
    void registerKnownThreadConversation(const QString &conversationId) { m_known.insert(conversationId); }

    static bool isPinLimitError(const QString &message);

    void clear() { m_known.clear(); }
    void dispose() { m_openedSub.cancel(); }

private:
    // The parent's row shows the change and the holder tells its thread listeners.
    void parentChanged(const QString &parentId);

    ConversationsProvider &m_provider;
    QSet<QString> m_known;
    Subscription m_openedSub;
};

} // namespace vintorra
