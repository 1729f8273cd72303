#pragma once

#include "domain/entities/message.h"

namespace vintorra {

class MessagesProvider;

// The delivery state of the list's messages: the message-level status and each recipient's entry.
class MessageDeliveryHelper {
public:
    struct Times {
        std::optional<QDateTime> deliveredAt;
        std::optional<QDateTime> readAt;
        std::optional<QDateTime> failedAt;
        std::optional<QString> errorMessage;
    };

    explicit MessageDeliveryHelper(MessagesProvider &provider) : m_provider(provider) {}

    // The current user's own state of a message (sent after a send).
    void updateMyDeliveryStatus(const QString &messageId, MessageStatus status);
    // One recipient's state from the service's delivery events.
    void updateDeliveryStatus(const QString &messageId, const QString &recipientId, MessageStatus status, const Times &times);

private:
    MessagesProvider &m_provider;
};

} // namespace vintorra
