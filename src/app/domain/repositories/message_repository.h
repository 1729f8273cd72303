#pragma once

#include "domain/entities/message.h"
#include "domain/entities/outgoing_attachment.h"
#include "domain/entities/search_message_result.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

namespace vintorra {

// Which page of a history: the newest, older than, newer than (or changed since), or around an index.
struct MessagePageQuery {
    std::optional<qint64> beforeMsgIndex;
    std::optional<qint64> afterMsgIndex;
    std::optional<qint64> aroundMsgIndex;
    std::optional<QString> updatedSince;  // a UTC time as ISO-8601 text
};

// What a send carries besides the conversation and the text.
struct OutgoingMessage {
    QList<OutgoingAttachment> attachments;
    QList<MentionDetail> mentionDetails;
    std::optional<QString> parentMessageId;  // the message replied to (a thread reply)
};

// One "search.messages" request: the words, the page size and the filters; empty filters are not sent.
struct MessageSearchRequest {
    QString query;
    int limit = 30;
    QStringList spaceIds;
    QString conversationId;
    QString fromUserId;
    bool hasAttachments = false;
    QString cursor;
};

// The message requests of the service. Throws kinds of ApiException; changes nothing locally.
class MessageRepository {
public:
    static constexpr int kPageSize = 50;

    virtual ~MessageRepository() = default;

    virtual QCoro::Task<SendMessageResult> sendMessage(QString conversationId, QString text, OutgoingMessage extras) = 0;
    virtual QCoro::Task<QList<Message>> loadMessages(QString conversationId, MessagePageQuery query) = 0;
    // With `attachmentsChanged`, `attachments` is the message's whole new attachment list.
    virtual QCoro::Task<> editMessage(QString conversationId, QString messageId, QString text,
                                      QList<OutgoingAttachment> attachments, bool attachmentsChanged,
                                      QList<MentionDetail> mentionDetails) = 0;
    virtual QCoro::Task<> deleteMessage(QString messageId) = 0;
    // The message's complete reaction list after the toggle.
    virtual QCoro::Task<QList<ReactionSummary>> toggleReaction(QString messageId, QString reactionKey) = 0;
    virtual QCoro::Task<QList<ReactionSummary>> getMessageReactions(QString messageId) = 0;
    virtual QCoro::Task<QHash<QString, QList<ReactionSummary>>> getMessageReactionsBatch(QString conversationId,
                                                                                          QStringList messageIds) = 0;
    virtual QCoro::Task<QList<ReactionPreset>> getReactionPresets(QString spaceId) = 0;
    virtual QCoro::Task<ReactionPreset> upsertReactionPreset(QString spaceId, ReactionPreset preset) = 0;
    // Retried on transient failures; what still fails after the retries is thrown, so the caller
    // keeps the mark where it was and tries again later.
    virtual QCoro::Task<> markAsRead(QString conversationId, qint64 msgIndex) = 0;
    // Thrown failures are logged first; the caller tries again later.
    virtual QCoro::Task<> markMentionRead(QString messageId) = 0;
    virtual QCoro::Task<> markAttentionSeen(QString conversationId) = 0;
    virtual QCoro::Task<QList<MentionTarget>> searchMentions(std::optional<QString> conversationId, QString query,
                                                            QString spaceId) = 0;
    // A reply error naming a rate limit throws RateLimitException "Rate limit exceeded".
    virtual QCoro::Task<SearchMessagesPage> searchMessages(MessageSearchRequest request) = 0;
};

} // namespace vintorra
