/*
 * Fetches the presences of several users through the repository.
 */
#include "domain/use_cases/presence/get_multiple_presences_use_case.h"

#include "core/exceptions/use_case_guard.h"

namespace vintorra {

QCoro::Task<Result<QList<UserPresence>>> GetMultiplePresencesUseCase::execute(QStringList userIds) {
    // No ids is a valid question with an empty answer, so it counts as success and not as a
    // validation failure.
    if (userIds.isEmpty()) co_return Result<QList<UserPresence>>::success({});
    co_return co_await guardResult<QList<UserPresence>>(
        QStringLiteral("Unexpected error fetching presences: "),
        [&]() -> QCoro::Task<QList<UserPresence>> { co_return co_await m_repository.getMultiplePresences(userIds); });
}

} // namespace vintorra
