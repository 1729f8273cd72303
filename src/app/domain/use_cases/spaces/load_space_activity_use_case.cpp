/*
 * Fetches the activity summary list from the repository; there is no input to check, so the call
 * goes straight through guardResult.
 */
#include "domain/use_cases/spaces/load_space_activity_use_case.h"

#include "core/exceptions/use_case_guard.h"

namespace vintorra {

QCoro::Task<Result<QList<SpaceActivitySummary>>> LoadSpaceActivityUseCase::execute() {
    co_return co_await guardResult<QList<SpaceActivitySummary>>(QStringLiteral("Unexpected error loading space activity: "),
                                                                [this] { return m_repository.getActivitySummary(); });
}

} // namespace vintorra
