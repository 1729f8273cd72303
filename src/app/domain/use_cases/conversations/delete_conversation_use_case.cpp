/*
 * Refuses an empty ID before the repository is called. The result is a list because one call can
 * remove several conversations, and callers get the whole list back.
 */
#include "domain/use_cases/conversations/delete_conversation_use_case.h"

#include "core/exceptions/use_case_guard.h"

namespace vintorra {

QCoro::Task<Result<QList<DeletedConversation>>> DeleteConversationUseCase::execute(QString conversationId) {
    if (conversationId.isEmpty()) co_return Result<QList<DeletedConversation>>::failure(ValidationException(QStringLiteral("conversation_id is required")));
    co_return co_await guardResult<QList<DeletedConversation>>(QStringLiteral("Unexpected error deleting conversation: "), [&] { return m_repository.deleteConversation(conversationId); });
}

} // namespace vintorra
