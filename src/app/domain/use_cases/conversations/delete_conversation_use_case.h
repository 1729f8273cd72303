#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/conversation_repository.h"

namespace vintorra {

// Deletes a conversation (and, on the service, its threads).
class DeleteConversationUseCase {
public:
    explicit DeleteConversationUseCase(ConversationRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<QList<DeletedConversation>>> execute(QString conversationId);

private:
    ConversationRepository &m_repository;
};

} // namespace vintorra
