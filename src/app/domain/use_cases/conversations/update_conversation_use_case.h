#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/conversation_repository.h"

namespace vintorra {

// Renames a conversation; the name is sent trimmed.
class UpdateConversationUseCase {
public:
    explicit UpdateConversationUseCase(ConversationRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<Conversation>> execute(QString conversationId, QString newName);

private:
    ConversationRepository &m_repository;
};

} // namespace vintorra
