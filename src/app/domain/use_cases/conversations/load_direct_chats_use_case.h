#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/conversation_repository.h"

namespace vintorra {

// The direct chats of the signed-in user in a space.
class LoadDirectChatsUseCase {
public:
    explicit LoadDirectChatsUseCase(ConversationRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<QList<DirectChat>>> execute(QString spaceId);

private:
    ConversationRepository &m_repository;
};

} // namespace vintorra
