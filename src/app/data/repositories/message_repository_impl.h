#pragma once

#include "core/config/api_config.h"
#include "domain/repositories/message_repository.h"

namespace vintorra {

class ApiLogger;
class Clock;
class WebSocketClient;

// The message family over the session WebSocket ("message.*", "conversation.attention_seen").
// Outgoing attachments are written here in the form each request takes: a send names a new meme by
// its whole catalogue item, an edit lists the kept memes as stored; files go as messages list them.
// Replies carrying a non-empty "error" fail with that text; a transport ApiException passes through
// unchanged; anything else (a reply of the wrong shape or kinds) is logged and raised as
// UnknownApiException "<operation prefix><error>".
class MessageRepositoryImpl final : public MessageRepository {
public:
    MessageRepositoryImpl(WebSocketClient &client, ApiConfig config, const ApiLogger &logger, Clock &clock);

    QCoro::Task<SendMessageResult> sendMessage(QString conversationId, QString text, OutgoingMessage extras) override;
    QCoro::Task<QList<Message>> loadMessages(QString conversationId, MessagePageQuery query) override;
    QCoro::Task<> editMessage(QString conversationId, QString messageId, QString text,
                              QList<OutgoingAttachment> attachments, bool attachmentsChanged,
                              QList<MentionDetail> mentionDetails) override;
    QCoro::Task<> deleteMessage(QString messageId) override;
    QCoro::Task<QList<ReactionSummary>> toggleReaction(QString messageId, QString reactionKey) override;
    QCoro::Task<QList<ReactionSummary>> getMessageReactions(QString messageId) override;
    QCoro::Task<QHash<QString, QList<ReactionSummary>>> getMessageReactionsBatch(QString conversationId,
                                                                                  QStringList messageIds) override;
    QCoro::Task<QList<ReactionPreset>> getReactionPresets(QString spaceId) override;
    QCoro::Task<ReactionPreset> upsertReactionPreset(QString spaceId, ReactionPreset preset) override;
    QCoro::Task<> markAsRead(QString conversationId, qint64 msgIndex) override;
    QCoro::Task<> markMentionRead(QString messageId) override;
    QCoro::Task<> markAttentionSeen(QString conversationId) override;
    QCoro::Task<QList<MentionTarget>> searchMentions(std::optional<QString> conversationId, QString query,
                                                    QString spaceId) override;
    QCoro::Task<SearchMessagesPage> searchMessages(MessageSearchRequest request) override;

private:
    // The reply's payload (an empty map when absent) after a non-empty "error" was turned into a failure.
    QCoro::Task<QJsonObject> request(QString type, QJsonObject payload);
    QCoro::Task<> markAsReadOnce(QString conversationId, qint64 msgIndex);
    [[noreturn]] void rethrowUnexpected(const QString &prefix) const;

    WebSocketClient &m_client;
    ApiConfig m_config;
    const ApiLogger &m_logger;
    Clock &m_clock;
};

} // namespace vintorra
