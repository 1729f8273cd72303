#pragma once

#include "domain/entities/message_frames.h"

#include <QHash>
#include <QSet>
#include <QString>

namespace vintorra {

class MessagesProvider;

// Applies the service's message events to one list: each changes the list only when it concerns
// the list's conversation (or, for some kinds, a message the list holds), by replacing single
// records. Also keeps upload confirmations that arrived before their message (see
// `handleLocalUploadConfirmed`).
class MessageRealtimeHandler {
public:
    explicit MessageRealtimeHandler(MessagesProvider &provider) : m_provider(provider) {}

    void handleMessageNew(const Message &message);
    void handleDelivery(const MessageDeliveryFrame &frame);
    void handleConversationRead(const ConversationReadFrame &frame);
    void handleMessageEdited(const MessageEditedFrame &frame);
    void handleMessageDeleted(const MessageRefFrame &frame);
    void handleMentionRead(const MessageRefFrame &frame);
    void handleThreadUpdated(const MessageThreadFrame &frame);
    void handleThreadCreated(const ThreadCreatedFrame &frame);
    void handleAttachmentUpdated(const AttachmentUpdatedFrame &frame);

    // Upload outcomes of the local queue.
    void handleLocalUploadConfirmed(const QString &fileId);
    // Applies held confirmations to the top message; true when it changed (the caller notifies).
    bool applyPendingConfirmations();
    void clearPendingConfirmations();
    int pendingConfirmationCount() const { return static_cast<int>(m_pendingConfirmations.size()); }

    // Whether an agent-run edit is older than what the list shows (it is then ignored).
    static bool isStaleAgentRunEdit(const Message &loaded, const MessageEditedFrame &frame);
    // The list was replaced: read events apply to every message again.
    void resetReadCoverage() { m_readApplied.clear(); }

private:
    void processMainConversationRead(const ConversationReadFrame &frame);
    void processThreadRead(const ConversationReadFrame &frame);
    bool isBound(const QString &conversationId) const;

    MessagesProvider &m_provider;
    QSet<QString> m_pendingConfirmations;
    QHash<QString, qint64> m_readApplied;  // reader → the index up to which their reads were applied
};

} // namespace vintorra
