#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/conversation_repository.h"

namespace vintorra {

// Starts a thread on a message of a conversation.
class CreateThreadUseCase {
public:
    explicit CreateThreadUseCase(ConversationRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<Conversation>> execute(QStringList memberIds, QString parentConversationId, QString rootMessageId, std::optional<QString> title);

private:
    ConversationRepository &m_repository;
};

} // namespace vintorra
