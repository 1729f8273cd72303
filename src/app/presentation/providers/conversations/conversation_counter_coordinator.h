#pragma once

#include "core/events/event_bus.h"
#include "core/utils/clock.h"
#include "domain/entities/conversation_frames.h"
#include "presentation/providers/conversations/conversations_selection_controller.h"

#include <QDateTime>
#include <QHash>
#include <QObject>

#include <optional>

namespace vintorra {

class ConversationsProvider;
class MarkAttentionSeenUseCase;
class MentionReadEvent;
class MessageReadEvent;

// Keeps the counters of the conversation lists in step with what the user has seen: clears them when
// a conversation is opened, applies new messages, reads, mention reads and reactions, and protects a
// local clear for 5 s against the reply and reaction counts the service sends late (the unread and
// mention counts are not protected). Works on the lists of ConversationsProvider; never on voice
// channels.
class ConversationCounterCoordinator : public QObject {
    Q_OBJECT
public:
    static constexpr Millis kProtectionWindow = 5s;

    // Tells the service that a conversation's attention was seen (not awaited; its result is not read).
    using MarkAttentionSeen = std::function<void(const QString &conversationId)>;

    ConversationCounterCoordinator(ConversationsProvider &provider, EventBus &bus, MarkAttentionSeen markAttentionSeen,
                                   Clock &clock, QObject *parent = nullptr);

    // Clears the conversation's counters (without notifying); answers what attention it had.
    CounterClearResult clearAllCounters(const QString &conversationId);
    // The message view became active: clears the selected conversation's attention.
    void clearCountersIfActive();
    void handleAttentionSeen(const QString &conversationId);
    // After a load: a conversation cleared less than 5 s ago keeps no reply or reaction attention.
    void reapplyClearProtection();
    void handleServerUnreadCounts(const AttentionCountsFrame &counts);
    // Answers whether the conversation is in the lists.
    bool handleNewMessage(const IncomingMessageFrame &message, qint64 msgIndex);
    void handleReactionAttention(const QString &conversationId, qint64 msgIndex);
    void handleReactionRemoval(const QString &conversationId);
    bool isSelectedAndActive(const QString &conversationId) const;
    void handleMessageRead(const QString &conversationId, qint64 readIndex);
    void handleMentionRead(const QString &conversationId);
    void dispose();

private:
    struct Found {
        bool isRegular = false;
        qsizetype index = -1;
    };
    std::optional<Found> find(const QString &conversationId) const;
    bool clearAttentionCounters(const QString &conversationId);
    void reportAttentionSeen(const QString &conversationId);
    bool recentlyCleared(const QString &conversationId) const;

    ConversationsProvider &m_provider;
    EventBus &m_bus;
    MarkAttentionSeen m_markAttentionSeen;
    Clock &m_clock;
    QHash<QString, QDateTime> m_clearTimes;
    Subscription m_readSub;
    Subscription m_mentionSub;
};

} // namespace vintorra
