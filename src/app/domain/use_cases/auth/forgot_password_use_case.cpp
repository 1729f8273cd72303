/*
 * Turns away an address that is empty or lacks an '@' before the repository is asked. The
 * repository's bool is passed through, so a "no" is still a successful Result holding false.
 */
#include "domain/use_cases/auth/forgot_password_use_case.h"

#include "core/exceptions/use_case_guard.h"
#include "domain/use_cases/auth/account_input.h"

namespace vintorra {

using namespace account_input;

QCoro::Task<Result<bool>> ForgotPasswordUseCase::execute(QString email) {
    if (email.isEmpty()) co_return rejected<bool>(QStringLiteral("Email обязателен"));
    if (!email.contains(QLatin1Char('@'))) co_return rejected<bool>(QStringLiteral("Введите корректный адрес email"));
    co_return co_await guardResult<bool>(QStringLiteral("Unexpected error: "), [&]() -> QCoro::Task<bool> {
        co_return co_await m_repository.forgotPassword(email);
    });
}

} // namespace vintorra
