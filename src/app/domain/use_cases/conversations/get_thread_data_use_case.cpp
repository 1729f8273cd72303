/*
 * Rejects an empty thread ID, then returns the repository's JSON object as it comes, so
 * interpreting its fields is left to the caller.
 */
#include "domain/use_cases/conversations/get_thread_data_use_case.h"

#include "core/exceptions/use_case_guard.h"

namespace vintorra {

QCoro::Task<Result<QJsonObject>> GetThreadDataUseCase::execute(QString threadId) {
    if (threadId.isEmpty()) co_return Result<QJsonObject>::failure(ValidationException(QStringLiteral("thread_id is required")));
    co_return co_await guardResult<QJsonObject>(QStringLiteral("Unexpected error getting thread: "), [&] { return m_repository.getThread(threadId); });
}

} // namespace vintorra
