/*
 * Forwards one last-seen update per call to the repository; there is no timer here, so the caller
 * sets the pace.
 */
#include "domain/use_cases/presence/update_last_seen_use_case.h"

#include "core/exceptions/use_case_guard.h"

namespace vintorra {

QCoro::Task<Result<void>> UpdateLastSeenUseCase::execute() {
    co_return co_await guardResult<void>(QStringLiteral("Unexpected error updating last seen: "),
                                         [&]() -> QCoro::Task<> { co_await m_repository.updateLastSeen(); });
}

} // namespace vintorra
