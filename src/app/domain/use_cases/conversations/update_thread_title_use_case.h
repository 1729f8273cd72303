#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/conversation_repository.h"

namespace vintorra {

// Gives a thread a new title; the title is sent trimmed.
class UpdateThreadTitleUseCase {
public:
    explicit UpdateThreadTitleUseCase(ConversationRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<void>> execute(QString threadId, QString title);

private:
    ConversationRepository &m_repository;
};

} // namespace vintorra
