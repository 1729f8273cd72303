#pragma once

#include "domain/entities/conversation.h"

#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

namespace vintorra {

// What the main message list asks of the conversation state: its counters when the list comes
// into view or attention is seen, and the direct chats a send may create or find gone. The
// conversations feature implements it and links the registry's list to it; thread and voice-channel
// lists have no link.
class MessageConversationLink {
public:
    virtual ~MessageConversationLink() = default;

    // Clears the selected conversation's reply and reaction attention counters while the main list is active.
    virtual void clearCountersIfActive() = 0;
    // Zeroes the conversation's attention counters and cursor and tells the service, when they were not zero.
    virtual void handleAttentionSeen(const QString &conversationId) = 0;
    // The direct chat with `peerUserId` in the space, created when there is none; none on failure
    // (then `errorText` says why).
    virtual QCoro::Task<std::optional<Conversation>> createDirectConversation(QString name, QString peerUserId,
                                                                               QString spaceId) = 0;
    virtual QString errorText() const = 0;
    virtual void selectConversation(const QString &conversationId, bool shouldLoadMessages) = 0;
    // The peer of that direct chat deleted the account.
    virtual void markCompanionDeleted(const QString &conversationId) = 0;
};

} // namespace vintorra
