#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/conversation_repository.h"

namespace vintorra {

// The first page of a space's threads under a filter: "pinned" or "unread".
class GetPinnedThreadsUseCase {
public:
    explicit GetPinnedThreadsUseCase(ConversationRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<QList<ThreadInfo>>> execute(QString filter, QString spaceId);

private:
    ConversationRepository &m_repository;
};

} // namespace vintorra
