#include "domain/use_cases/auth/logout_use_case.h"

#include "core/exceptions/use_case_guard.h"

namespace vintorra {

QCoro::Task<Result<void>> LogoutUseCase::execute() {
    // The repository already swallows what the service and the connection do; what reaches here is
    // a session left in storage, which the caller must not report as a sign-out.
    co_return co_await guardResult<void>(QStringLiteral("Unexpected error during logout: "),
                                         [&]() -> QCoro::Task<> { co_await m_repository.logout(); });
}

} // namespace vintorra
