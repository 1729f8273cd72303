/*
 * Declares the unpin operation over a conversation repository, which is held by reference and so
 * must outlive this object.
 */
#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/conversation_repository.h"

namespace vintorra {

// Unpins a thread.
class UnpinThreadUseCase {
public:
    explicit UnpinThreadUseCase(ConversationRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<void>> execute(QString threadId);

private:
    ConversationRepository &m_repository;
};

} // namespace vintorra
