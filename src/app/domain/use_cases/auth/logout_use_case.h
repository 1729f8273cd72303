#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/auth_repository.h"

namespace vintorra {

// Signs out ("auth.logout", best effort) and clears the saved session. The service being unreachable is no failure; a saved session that could not be cleared is, so the caller never reports a sign-out that left the session resumable.
class LogoutUseCase {
public:
    explicit LogoutUseCase(AuthRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<void>> execute();

private:
    AuthRepository &m_repository;
};

} // namespace vintorra
