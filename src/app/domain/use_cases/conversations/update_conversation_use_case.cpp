/*
 * Refuses an empty id or a blank name, then awaits the repository's rename through guardResult.
 */
#include "domain/use_cases/conversations/update_conversation_use_case.h"

#include "core/exceptions/use_case_guard.h"

namespace vintorra {

QCoro::Task<Result<Conversation>> UpdateConversationUseCase::execute(QString conversationId, QString newName) {
    if (conversationId.isEmpty()) co_return Result<Conversation>::failure(ValidationException(QStringLiteral("conversation_id is required")));
    // Trimming before the test makes a name of spaces count as empty; "  Team  " passes and goes
    // out as "Team".
    if (newName.trimmed().isEmpty()) co_return Result<Conversation>::failure(ValidationException(QStringLiteral("Name cannot be empty")));
    co_return co_await guardResult<Conversation>(QStringLiteral("Unexpected error updating conversation: "), [&] { return m_repository.updateConversation(conversationId, newName.trimmed()); });
}

} // namespace vintorra
