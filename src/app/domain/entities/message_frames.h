#pragma once

#include "core/utils/patch.h"
#include "domain/entities/message.h"

#include <QDateTime>
#include <QString>

#include <optional>

// What the service's message events say, as the message frame decoder reads them. The open lists
// decide whether an event concerns them (its conversation, or a message they hold).
namespace vintorra {

// "message.delivered", "message.read", "message.failed": one recipient's state of one message.
struct MessageDeliveryFrame {
    QString messageId;
    QString conversationId;
    QString recipientId;
    MessageStatus status = MessageStatus::delivered;
    std::optional<QDateTime> at;  // delivered_at / read_at / failed_at
    std::optional<QString> errorMessage;
};

// "conversation.read": a reader read a conversation (or a thread) up to an index.
struct ConversationReadFrame {
    QString conversationId;
    QString readerId;
    qint64 lastReadIndex = 0;
    std::optional<QDateTime> readAt;
};

// "message.edited".
struct MessageEditedFrame {
    enum class Metadata { absent, given, invalid };

    QString messageId;
    QString conversationId;
    QString text;
    std::optional<QDateTime> editedAt;
    std::optional<QList<MentionDetail>> mentionDetails;  // none keeps the loaded ones
    std::optional<QList<FileAttachment>> attachments;    // with memeAttachments: none keeps both
    std::optional<QList<MemeAttachment>> memeAttachments;
    Metadata metadata = Metadata::absent;
    std::optional<QString> botMetadataJson;  // with Metadata::given: the new value (none clears)
    std::optional<AgentRunMetadata> agentRun;  // the agent run the new value describes
    Patch<QString> severity;                 // left out keeps
};

// "message.deleted" and "message.mention_read": a message of a conversation.
struct MessageRefFrame {
    QString messageId;
    QString conversationId;
};

// "message.update": a message's thread summary changed.
struct MessageThreadFrame {
    QString messageId;
    QString conversationId;
    ThreadInfo thread;
};

// "thread.created": a thread was started on a root message.
struct ThreadCreatedFrame {
    QString rootMessageId;
    QString threadId;
    QString title;
};

// "message.attachment_updated".
struct AttachmentUpdatedFrame {
    QString messageId;
    QString conversationId;
    QString fileId;
    FileAttachmentStatus status = FileAttachmentStatus::ready;
    std::optional<qint64> width;
    std::optional<qint64> height;
};

// "message.reaction.updated": the message's whole reaction list.
struct ReactionsUpdatedFrame {
    QString messageId;
    QString conversationId;
    QList<ReactionSummary> reactions;
};

} // namespace vintorra
