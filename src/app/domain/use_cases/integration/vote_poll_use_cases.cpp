/*
 * Casts and withdraws a poll vote: both coroutines trim their ids, refuse an empty one with a
 * ValidationException before the repository is reached, and run the repository call under
 * guardResult.
 */
#include "domain/use_cases/integration/vote_poll_use_cases.h"

#include "core/exceptions/use_case_guard.h"

namespace vintorra {

// The ids arrive as conversation, option, message but go to vote() as message, conversation,
// option; all three are QString, so the compiler would not notice a swap.
QCoro::Task<Result<PollVoteResult>> VotePollUseCase::execute(QString conversationId, QString optionId, QString messageId) {
    messageId = messageId.trimmed();
    conversationId = conversationId.trimmed();
    optionId = optionId.trimmed();
    if (messageId.isEmpty()) co_return Result<PollVoteResult>::failure(ValidationException(QStringLiteral("Poll id is required")));
    if (conversationId.isEmpty())
        co_return Result<PollVoteResult>::failure(ValidationException(QStringLiteral("Conversation id is required")));
    if (optionId.isEmpty())
        co_return Result<PollVoteResult>::failure(ValidationException(QStringLiteral("Poll option id is required")));
    // The lambda may capture by reference because the by-value parameters live in this coroutine's
    // frame until the awaited call ends.
    co_return co_await guardResult<PollVoteResult>(QStringLiteral("Ошибка голосования: "), [&]() -> QCoro::Task<PollVoteResult> {
        co_return co_await m_repository.vote(messageId, conversationId, optionId);
    });
}

QCoro::Task<Result<PollVoteResult>> UnvotePollUseCase::execute(QString messageId) {
    messageId = messageId.trimmed();
    if (messageId.isEmpty()) co_return Result<PollVoteResult>::failure(ValidationException(QStringLiteral("Poll id is required")));
    co_return co_await guardResult<PollVoteResult>(QStringLiteral("Ошибка отмены голоса: "), [&]() -> QCoro::Task<PollVoteResult> {
        co_return co_await m_repository.unvote(messageId);
    });
}

} // namespace vintorra
