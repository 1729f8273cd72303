#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/conversation_repository.h"

namespace vintorra {

// Gives a user or a tag access to a private conversation, or takes it away. `action` is exactly "ADD" or "REMOVE", `subjectType` exactly "user" or "tag".
class ManageConversationAccessUseCase {
public:
    explicit ManageConversationAccessUseCase(ConversationRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<void>> execute(QString action, QString conversationId, QString subjectId, QString subjectType);

private:
    ConversationRepository &m_repository;
};

} // namespace vintorra
