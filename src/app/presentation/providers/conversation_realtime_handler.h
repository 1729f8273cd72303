#pragma once

#include "domain/entities/conversation_frames.h"

#include <QPointer>
#include <QString>

#include <optional>

namespace vintorra {

class ConversationsProvider;
class ThreadProvider;
class VoicePresenceUpdatedEvent;
class VoiceSyncedEvent;

// Applies the service's events to the conversation lists: new messages, reads, created, renamed and
// deleted conversations, attention counts, reactions on the user's messages and thread reply counts;
// and keeps each voice channel's live voice state from the call engine's notices and the voice
// state snapshots. Counter arithmetic is the counter coordinator's, thread bookkeeping
// ConversationThreads' and reloads the loader's; this handler decides where each event goes. One per
// provider, created by it.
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

    // A snapshot of the space's running rooms: each listed channel takes its room's runtime, every
    // other active channel of the space goes idle, both stamped with the snapshot's time, except a
    // channel whose runtime comes from a later snapshot. Stamps are the service's times and are
    // compared only with each other, never with this machine's clock.
    void applyVoiceSync(const VoiceSyncedEvent &event);
    // A presence notice, and a room that started or ended: they arrive after any snapshot already
    // applied, so they replace the runtime (unstamped); counts and preview stay for a start or end,
    // and so does the room when none is given.
    void updateVoiceChannelPresence(const VoicePresenceUpdatedEvent &event);
    void updateVoiceChannelRuntime(const QString &conversationId, bool active, const std::optional<QString> &roomId = std::nullopt);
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
