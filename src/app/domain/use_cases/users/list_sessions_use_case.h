/*
 * Declares the use case that lists the user's sessions as a Result, over a repository it borrows.
 */
#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/session_repository.h"

namespace vintorra {

class ListSessionsUseCase {
public:
    explicit ListSessionsUseCase(SessionRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<QList<Session>>> execute();

private:
    SessionRepository &m_repository;
};

} // namespace vintorra
