#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/conversation_repository.h"

namespace vintorra {

// One page of what changed in a space since a watermark (ISO-8601 text), at most 200 conversations.
class SyncConversationsUseCase {
public:
    static constexpr int kLimit = 200;

    explicit SyncConversationsUseCase(ConversationRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<ConversationSyncResult>> execute(QString spaceId, QString updatedSince);

private:
    ConversationRepository &m_repository;
};

} // namespace vintorra
