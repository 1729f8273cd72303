#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/session_repository.h"

namespace vintorra {

// Ends every session but the current one; the value is how many were ended.
class RevokeAllSessionsUseCase {
public:
    explicit RevokeAllSessionsUseCase(SessionRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<qint64>> execute();

private:
    SessionRepository &m_repository;
};

} // namespace vintorra
