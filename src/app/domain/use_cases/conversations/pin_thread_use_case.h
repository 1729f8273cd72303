#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/conversation_repository.h"

namespace vintorra {

// Pins a thread in its parent conversation; answers the service's record of the pinned thread.
class PinThreadUseCase {
public:
    explicit PinThreadUseCase(ConversationRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<QJsonObject>> execute(QString conversationId, QString threadId);

private:
    ConversationRepository &m_repository;
};

} // namespace vintorra
