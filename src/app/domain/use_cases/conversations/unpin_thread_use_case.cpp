/*
 * Refuses an empty thread id with a ValidationException in the Result, and otherwise awaits the
 * repository's unpin call through guardResult.
 */
#include "domain/use_cases/conversations/unpin_thread_use_case.h"

#include "core/exceptions/use_case_guard.h"

namespace vintorra {

QCoro::Task<Result<void>> UnpinThreadUseCase::execute(QString threadId) {
    if (threadId.isEmpty()) co_return Result<void>::failure(ValidationException(QStringLiteral("thread_id is required")));
    co_return co_await guardResult<void>(QStringLiteral("Unexpected error unpinning thread: "), [&] { return m_repository.unpinThread(threadId); });
}

} // namespace vintorra
