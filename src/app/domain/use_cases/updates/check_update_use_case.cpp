/*
 * Runs the checker's update check through guardResult, so the caller gets a Result labelled with
 * this check's error text.
 */
#include "domain/use_cases/updates/check_update_use_case.h"

#include "core/exceptions/use_case_guard.h"

namespace vintorra {

QCoro::Task<Result<std::optional<AppUpdateInfo>>> CheckUpdateUseCase::execute() {
    UpdateChecker *service = &m_service;
    // This lambda is itself a coroutine, so its capture lives in the closure object.
    auto body = [service]() -> QCoro::Task<std::optional<AppUpdateInfo>> { co_return co_await service->checkForUpdates(); };
    co_return co_await guardResult<std::optional<AppUpdateInfo>>(QStringLiteral("Ошибка проверки обновлений: "), std::move(body));
}

} // namespace vintorra
