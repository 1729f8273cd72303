#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/conversation_repository.h"

namespace vintorra {

// The conversations of a space of the given types ("chat", "channel", "voice").
class LoadConversationsUseCase {
public:
    explicit LoadConversationsUseCase(ConversationRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<QList<Conversation>>> execute(QString spaceId, QStringList types);

private:
    ConversationRepository &m_repository;
};

} // namespace vintorra
