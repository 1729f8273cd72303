#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/conversation_repository.h"

namespace vintorra {

// The service's data of a thread (its summary and root message), as it came.
class GetThreadDataUseCase {
public:
    explicit GetThreadDataUseCase(ConversationRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<QJsonObject>> execute(QString threadId);

private:
    ConversationRepository &m_repository;
};

} // namespace vintorra
