/*
 * Ends one session by its id through guardResult, after refusing an empty id without a repository
 * call.
 */
#include "domain/use_cases/users/revoke_session_use_case.h"

#include "core/exceptions/use_case_guard.h"

namespace vintorra {

QCoro::Task<Result<bool>> RevokeSessionUseCase::execute(QString sessionId) {
    if (sessionId.isEmpty()) co_return Result<bool>::failure(ValidationException(QStringLiteral("Session ID is required")));
    SessionRepository *repository = &m_repository;
    // The id is copied into the closure, which is then moved into guardResult.
    auto body = [repository, sessionId] { return repository->revokeSession(sessionId); };
    co_return co_await guardResult<bool>(QStringLiteral("Unexpected error revoking session: "), std::move(body));
}

} // namespace vintorra
