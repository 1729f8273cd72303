/*
 * Sets a mute through the repository and returns the resulting MuteState.
 */
#include "domain/use_cases/notifications/mute_use_case.h"

#include "core/exceptions/use_case_guard.h"

namespace vintorra {

QCoro::Task<Result<MuteState>> MuteUseCase::execute(qint64 durationSeconds, MuteScope scope, QString scopeId,
                                                    bool suppressMentionsWhenMuted) {
    // Decided ahead of the guard, so this message is built without the "Unexpected error" prefix.
    // durationSeconds has no check here: 0 reaches the repository as 0.
    if (scopeId.isEmpty()) co_return Result<MuteState>::failure(ValidationException(QStringLiteral("Scope ID must not be empty")));
    co_return co_await guardResult<MuteState>(QStringLiteral("Unexpected error setting mute: "), [&]() -> QCoro::Task<MuteState> {
        co_return co_await m_repository.setMute(durationSeconds, scope, scopeId, suppressMentionsWhenMuted);
    });
}

} // namespace vintorra
