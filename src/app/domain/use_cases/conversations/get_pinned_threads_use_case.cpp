/*
 * Hands the filter and space to the repository without checking either, so an unknown filter is
 * not caught here.
 */
#include "domain/use_cases/conversations/get_pinned_threads_use_case.h"

#include "core/exceptions/use_case_guard.h"

namespace vintorra {

QCoro::Task<Result<QList<ThreadInfo>>> GetPinnedThreadsUseCase::execute(QString filter, QString spaceId) {
    co_return co_await guardResult<QList<ThreadInfo>>(QStringLiteral("Unexpected error loading threads: "), [&] { return m_repository.listThreads(filter, spaceId); });
}

} // namespace vintorra
