/*
 * Insists on a root message ID and passes the members, parent conversation and optional title to
 * the repository as given. The lambda returns the repository's task itself, for the guard to run.
 */
#include "domain/use_cases/conversations/create_thread_use_case.h"

#include "core/exceptions/use_case_guard.h"

namespace vintorra {

QCoro::Task<Result<Conversation>> CreateThreadUseCase::execute(QStringList memberIds, QString parentConversationId, QString rootMessageId, std::optional<QString> title) {
    if (rootMessageId.isEmpty()) co_return Result<Conversation>::failure(ValidationException(QStringLiteral("root_message_id is required for thread creation")));
    co_return co_await guardResult<Conversation>(QStringLiteral("Unexpected error creating thread: "), [&] { return m_repository.createThread(memberIds, parentConversationId, rootMessageId, title); });
}

} // namespace vintorra
