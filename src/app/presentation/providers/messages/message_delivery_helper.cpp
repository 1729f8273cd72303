/*
 * Changes the delivery state of loaded messages by building an altered copy, replacing the row and
 * notifying. The own-state method sets the message status directly, while the event method first
 * weighs the new status against the present one. Messages that are not loaded are ignored.
 */
#include "presentation/providers/messages/message_delivery_helper.h"

#include "presentation/providers/messages/messages_provider.h"

namespace vintorra {

void MessageDeliveryHelper::updateMyDeliveryStatus(const QString &messageId, MessageStatus status) {
    MessagesProvider &p = m_provider;
    const Message *loaded = p.getMessageById(messageId);
    if (!loaded) return;
    Message::Changes c;
    c.status = status;
    // Without recipient entries or a known user, only the message-level status changes.
    if (!p.currentUserId().isEmpty() && loaded->deliveryStatuses && !loaded->deliveryStatuses->isEmpty()) {
        const QDateTime now = p.clock().now().toLocalTime();
        QList<DeliveryStatus> statuses = *loaded->deliveryStatuses;
        for (DeliveryStatus &d : statuses) {
            if (d.recipientId != p.currentUserId()) continue;
            d.status = status;
            // Read implies delivered, so a read sets both times, and sent already counts as
            // delivered here.
            if (status == MessageStatus::sent || status == MessageStatus::delivered || status == MessageStatus::read) d.deliveredAt = now;
            if (status == MessageStatus::read) d.readAt = now;
        }
        c.deliveryStatuses = statuses;
    }
    p.replaceMessage(loaded->copyWith(c));
    p.notifyStateChanged();
}

void MessageDeliveryHelper::updateDeliveryStatus(const QString &messageId, const QString &recipientId, MessageStatus status,
                                                 const Times &times) {
    MessagesProvider &p = m_provider;
    const Message *loaded = p.getMessageById(messageId);
    if (!loaded) return;
    // The message-level status does not fall back from read: a late delivered event leaves it
    // there. Sent and delivered both show as sent, a read by the author changes nothing, and a
    // failure counts only while the message is pending.
    MessageStatus next = loaded->status;
    if (status == MessageStatus::read && recipientId != loaded->authorId) next = MessageStatus::read;
    else if ((status == MessageStatus::sent || status == MessageStatus::delivered) && loaded->status != MessageStatus::read)
        next = MessageStatus::sent;
    else if (status == MessageStatus::failed && loaded->status == MessageStatus::pending) next = MessageStatus::failed;
    Message::Changes c;
    c.status = next;
    if (loaded->deliveryStatuses) {
        QList<DeliveryStatus> statuses = *loaded->deliveryStatuses;
        for (DeliveryStatus &d : statuses) {
            if (d.recipientId != recipientId) continue;
            d.status = status;
            // Times absent from the event leave the earlier values in place.
            if (times.deliveredAt) d.deliveredAt = times.deliveredAt;
            if (times.readAt) d.readAt = times.readAt;
            if (times.failedAt) d.failedAt = times.failedAt;
            if (times.errorMessage) d.errorMessage = times.errorMessage;
        }
        c.deliveryStatuses = statuses;
    }
    p.replaceMessage(loaded->copyWith(c));
    p.notifyStateChanged();
}

} // namespace vintorra
