#pragma once

#include "domain/entities/conversation_frames.h"

#include <QPointer>

namespace vintorra {

class ConversationsProvider;
class ThreadProvider;

// Applies the service's events to the conversation lists: new messages, reads, created, renamed and
// deleted conversations, attention counts, reactions on the user's messages and thread reply counts.
// Counter arithmetic is the counter coordinator's and thread bookkeeping the provider's thread
// operations'; this handler decides where each event goes. One per provider, created by it.
class ConversationRealtimeHandler {
public:
    explicit ConversationRealtimeHandler(ConversationsProvider &provider) : m_provider(provider) {}

    void setThreadProvider(ThreadProvider *threads);

    void handleNewMessage(const IncomingMessageFrame &frame);
    void handleReadMark(const ConversationReadMark &mark);
    void handleConversationCreated(const ConversationCreatedFrame &frame);
    void handleConversationUpdated(const ConversationRenamedFrame &frame);
    void handleConversationDeleted(const ConversationDeletedFrame &frame);
    void handleAttentionCounts(const AttentionCountsFrame &frame);
    void handleReactionUpdated(const ReactionAttentionFrame &frame);
    void handleThreadActivity(const ThreadActivityFrame &frame);
    void dispose() { m_disposed = true; }

private:
    // A message without an index counts for a direct chat of the lists; answers whether it did.
    bool applyToDirectChatWithoutIndex(const IncomingMessageFrame &frame);
    void updateDirectChatLastMessage(const IncomingMessageFrame &frame);
    std::optional<QString> currentUserId() const;

    ConversationsProvider &m_provider;
    QPointer<ThreadProvider> m_threads;
    bool m_disposed = false;
};

} // namespace vintorra
