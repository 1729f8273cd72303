/*
 * Loads the session list from the repository through guardResult, passing the repository's list on
 * without filtering or sorting it here.
 */
#include "domain/use_cases/users/list_sessions_use_case.h"

#include "core/exceptions/use_case_guard.h"

namespace vintorra {

QCoro::Task<Result<QList<Session>>> ListSessionsUseCase::execute() {
    SessionRepository *repository = &m_repository;
    auto body = [repository] { return repository->listSessions(); };
    co_return co_await guardResult<QList<Session>>(QStringLiteral("Unexpected error loading sessions: "), std::move(body));
}

} // namespace vintorra
