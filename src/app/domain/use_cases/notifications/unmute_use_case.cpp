/*
 * Clears a mute through the repository after checking the scope id.
 */
#include "domain/use_cases/notifications/unmute_use_case.h"

#include "core/exceptions/use_case_guard.h"

namespace vintorra {

QCoro::Task<Result<void>> UnmuteUseCase::execute(MuteScope scope, QString scopeId) {
    // Only the id is checked; scope goes on as given. The early return never enters the guard
    // below.
    if (scopeId.isEmpty()) co_return Result<void>::failure(ValidationException(QStringLiteral("Scope ID must not be empty")));
    co_return co_await guardResult<void>(QStringLiteral("Unexpected error clearing mute: "),
                                         [&]() -> QCoro::Task<> { co_await m_repository.clearMute(scope, scopeId); });
}

} // namespace vintorra
