/*
 * Asks the repository to withdraw the push endpoint and reports the outcome as a Result; the
 * repository is held by reference and must outlive the running task.
 */
#include "domain/use_cases/notifications/deactivate_push_endpoint_use_case.h"

#include "core/exceptions/use_case_guard.h"

namespace vintorra {

QCoro::Task<Result<void>> DeactivatePushEndpointUseCase::execute() {
    co_return co_await guardResult<void>(QStringLiteral("Unexpected error deactivating push endpoint: "),
                                         [&]() -> QCoro::Task<> { co_await m_repository.deactivatePushEndpoint(); });
}

} // namespace vintorra
