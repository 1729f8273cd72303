#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/conversation_repository.h"

namespace vintorra {

// The members of a conversation. An unexpected failure carries its own text, without a prefix.
class GetConversationMembersUseCase {
public:
    explicit GetConversationMembersUseCase(ConversationRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<QList<ConversationMember>>> execute(QString conversationId);

private:
    ConversationRepository &m_repository;
};

} // namespace vintorra
