#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/session_repository.h"

namespace vintorra {

// Ends one other device's session; the value says whether the service ended it.
class RevokeSessionUseCase {
public:
    explicit RevokeSessionUseCase(SessionRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<bool>> execute(QString sessionId);

private:
    SessionRepository &m_repository;
};

} // namespace vintorra
