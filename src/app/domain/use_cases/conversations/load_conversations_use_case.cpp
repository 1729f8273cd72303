/*
 * Hands the space id and type list unchecked to the repository and awaits the answer through
 * guardResult, which yields a Result.
 */
#include "domain/use_cases/conversations/load_conversations_use_case.h"

#include "core/exceptions/use_case_guard.h"

namespace vintorra {

QCoro::Task<Result<QList<Conversation>>> LoadConversationsUseCase::execute(QString spaceId, QStringList types) {
    co_return co_await guardResult<QList<Conversation>>(QStringLiteral("Unexpected error loading conversations: "), [&] { return m_repository.loadConversations(spaceId, types); });
}

} // namespace vintorra
