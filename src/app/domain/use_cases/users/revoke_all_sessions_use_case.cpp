/*
 * Asks the repository to end the other sessions through guardResult; the qint64 it yields becomes
 * the value of the Result.
 */
#include "domain/use_cases/users/revoke_all_sessions_use_case.h"

#include "core/exceptions/use_case_guard.h"

namespace vintorra {

QCoro::Task<Result<qint64>> RevokeAllSessionsUseCase::execute() {
    SessionRepository *repository = &m_repository;
    auto body = [repository] { return repository->revokeAllExceptCurrent(); };
    co_return co_await guardResult<qint64>(QStringLiteral("Unexpected error revoking all sessions: "), std::move(body));
}

} // namespace vintorra
