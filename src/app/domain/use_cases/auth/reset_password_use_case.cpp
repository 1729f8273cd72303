/*
 * Checks the address, the PIN and the new password before the repository is called, reporting the
 * first problem found. The empty checks come first so that a blank field gets its own message
 * instead of a format error.
 */
#include "domain/use_cases/auth/reset_password_use_case.h"

#include "core/exceptions/use_case_guard.h"
#include "domain/use_cases/auth/account_input.h"

namespace vintorra {

using namespace account_input;

QCoro::Task<Result<bool>> ResetPasswordUseCase::execute(QString email, QString pinCode, QString newPassword) {
    if (email.isEmpty()) co_return rejected<bool>(QStringLiteral("Email обязателен"));
    if (!email.contains(QLatin1Char('@'))) co_return rejected<bool>(QStringLiteral("Введите корректный адрес email"));
    if (pinCode.isEmpty()) co_return rejected<bool>(QStringLiteral("PIN-код обязателен"));
    if (!matchesWhole(pinCode, pinPattern())) co_return rejected<bool>(QStringLiteral("PIN-код должен содержать 4 цифры"));
    if (newPassword.isEmpty()) co_return rejected<bool>(QStringLiteral("Новый пароль обязателен"));
    // Counts UTF-16 units, so 7 is rejected and 8 passes.
    if (newPassword.size() < 8)
        co_return rejected<bool>(QStringLiteral("Пароль должен содержать не менее 8 символов"));
    co_return co_await guardResult<bool>(QStringLiteral("Unexpected error: "), [&]() -> QCoro::Task<bool> {
        const bool reset = co_await m_repository.resetPassword(email, pinCode, newPassword);
        if (reset) co_return true;
        // A plain false carries no reason, hence the fixed text; a successful Result therefore
        // holds true.
        throw UnknownApiException(QStringLiteral("Не удалось сбросить пароль"));
    });
}

} // namespace vintorra
