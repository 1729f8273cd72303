#pragma once

// The message operations offered to the state holders: each validates its input, calls one
// repository operation and returns a Result (kinds of ApiException pass through; anything else
// becomes an UnknownApiException with the use case's prefix). None throws.

#include "core/exceptions/result.h"
#include "domain/repositories/message_repository.h"

#include <QHash>

namespace vintorra {

class LoadMessagesUseCase {
public:
    explicit LoadMessagesUseCase(MessageRepository &repository) : m_repository(repository) {}
    // The newest page, the page older than `beforeMsgIndex`, or the page around `aroundMsgIndex`.
    QCoro::Task<Result<QList<Message>>> execute(QString conversationId, std::optional<qint64> beforeMsgIndex = std::nullopt,
                                                std::optional<qint64> aroundMsgIndex = std::nullopt);

private:
    MessageRepository &m_repository;
};

class SyncMessagesUseCase {
public:
    explicit SyncMessagesUseCase(MessageRepository &repository) : m_repository(repository) {}
    // Messages after `afterMsgIndex` or changed since `updatedSince` (one page); an empty
    // `updatedSince` asks only for what follows the index.
    QCoro::Task<Result<QList<Message>>> execute(QString conversationId, qint64 afterMsgIndex, QString updatedSince);

private:
    MessageRepository &m_repository;
};

class SendMessageUseCase {
public:
    static constexpr qsizetype kMaxTextLength = 4000;
    explicit SendMessageUseCase(MessageRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<SendMessageResult>> execute(QString conversationId, QString text, OutgoingMessage extras = {});

private:
    MessageRepository &m_repository;
};

class EditMessageUseCase {
public:
    explicit EditMessageUseCase(MessageRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<void>> execute(QString conversationId, QString messageId, QString text,
                                      std::optional<QList<OutgoingAttachment>> attachments = std::nullopt,
                                      bool attachmentsChanged = false, QList<MentionDetail> mentionDetails = {});

private:
    MessageRepository &m_repository;
};

class DeleteMessageUseCase {
public:
    explicit DeleteMessageUseCase(MessageRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<void>> execute(QString messageId);

private:
    MessageRepository &m_repository;
};

// A failure here means the mark did not move, even after the repository's retries.
class MarkMessageReadUseCase {
public:
    explicit MarkMessageReadUseCase(MessageRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<void>> execute(QString conversationId, qint64 msgIndex);

private:
    MessageRepository &m_repository;
};

class MarkMentionReadUseCase {
public:
    explicit MarkMentionReadUseCase(MessageRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<void>> execute(QString messageId);

private:
    MessageRepository &m_repository;
};

class MarkAttentionSeenUseCase {
public:
    explicit MarkAttentionSeenUseCase(MessageRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<void>> execute(QString conversationId);

private:
    MessageRepository &m_repository;
};

class ToggleReactionUseCase {
public:
    explicit ToggleReactionUseCase(MessageRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<QList<ReactionSummary>>> execute(QString messageId, QString reactionKey);

private:
    MessageRepository &m_repository;
};

class GetMessageReactionsUseCase {
public:
    explicit GetMessageReactionsUseCase(MessageRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<QList<ReactionSummary>>> execute(QString messageId);

private:
    MessageRepository &m_repository;
};

using ReactionsByMessage = QHash<QString, QList<ReactionSummary>>;

class GetMessageReactionsBatchUseCase {
public:
    explicit GetMessageReactionsBatchUseCase(MessageRepository &repository) : m_repository(repository) {}
    // An empty list is answered at once, without a request.
    QCoro::Task<Result<ReactionsByMessage>> execute(QString conversationId, QStringList messageIds);

private:
    MessageRepository &m_repository;
};

class GetReactionPresetsUseCase {
public:
    explicit GetReactionPresetsUseCase(MessageRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<QList<ReactionPreset>>> execute(QString spaceId);

private:
    MessageRepository &m_repository;
};

class UpsertReactionPresetUseCase {
public:
    explicit UpsertReactionPresetUseCase(MessageRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<ReactionPreset>> execute(QString spaceId, ReactionPreset preset);

private:
    MessageRepository &m_repository;
};

class SearchMentionsUseCase {
public:
    explicit SearchMentionsUseCase(MessageRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<QList<MentionTarget>>> execute(std::optional<QString> conversationId, QString query, QString spaceId);

private:
    MessageRepository &m_repository;
};

} // namespace vintorra
