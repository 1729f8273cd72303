#pragma once

#include "core/exceptions/result.h"
#include "domain/entities/app_update_info.h"
#include "domain/services/update_checker.h"

#include <optional>

#include <qcoro/qcorotask.h>

namespace vintorra {

// One update check as a Result: the newer build or none; a feed that could not be read is a failure.
class CheckUpdateUseCase {
public:
    explicit CheckUpdateUseCase(UpdateChecker &service) : m_service(service) {}
    QCoro::Task<Result<std::optional<AppUpdateInfo>>> execute();

private:
    UpdateChecker &m_service;
};

} // namespace vintorra
