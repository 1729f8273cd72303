/*
 * Passes the ID on unchecked, even when empty, and returns the repository's list inside the guard.
 */
#include "domain/use_cases/conversations/get_conversation_members_use_case.h"

#include "core/exceptions/use_case_guard.h"

namespace vintorra {

QCoro::Task<Result<QList<ConversationMember>>> GetConversationMembersUseCase::execute(QString conversationId) {
    co_return co_await guardResult<QList<ConversationMember>>(
        QString(), [&] { return m_repository.getConversationMembers(conversationId); });
}

} // namespace vintorra
