/*
 * Validates the name, address and password in that order, so the caller sees the first problem
 * only, then registers through the repository as a "desktop" client. The lambda may capture by
 * reference because the by-value parameters live in this coroutine's frame until the awaited call
 * ends.
 */
#include "domain/use_cases/auth/register_use_case.h"

#include "core/exceptions/use_case_guard.h"
#include "domain/use_cases/auth/account_input.h"

namespace vintorra {

using namespace account_input;

QCoro::Task<Result<User>> RegisterUseCase::execute(QString username, QString email, QString password,
                                                   QString deviceName, QString userAgent) {
    if (username.isEmpty()) co_return rejected<User>(QStringLiteral("Username is required"));
    // Lengths count UTF-16 units and both limits are inclusive: 3 and 50 pass, 2 and 51 do not.
    if (username.size() < 3) co_return rejected<User>(QStringLiteral("Username must be at least 3 characters"));
    if (username.size() > 50) co_return rejected<User>(QStringLiteral("Username must be less than 50 characters"));
    if (!matchesWhole(username, nicknamePattern()))
        co_return rejected<User>(QStringLiteral("Username can only contain letters, numbers, and underscore"));
    if (email.isEmpty()) co_return rejected<User>(QStringLiteral("Email is required"));
    if (!matchesWhole(email, emailPattern())) co_return rejected<User>(QStringLiteral("Invalid email format"));
    if (password.isEmpty()) co_return rejected<User>(QStringLiteral("Password is required"));
    if (password.size() < 8) co_return rejected<User>(QStringLiteral("Password must be at least 8 characters"));
    co_return co_await guardResult<User>(
        QStringLiteral("Unexpected error during registration: "), [&]() -> QCoro::Task<User> {
            const AuthResult answer = co_await m_repository.registerUser(username, email, password, deviceName,
                                                                         QStringLiteral("desktop"), userAgent);
            if (answer.isSuccess() && answer.user) co_return *answer.user;
            // Also reached when the answer is a success without a user; the fallback text is used
            // when the answer carries no error text.
            throw UnknownApiException(answer.error.value_or(QStringLiteral("Registration failed")));
        });
}

} // namespace vintorra
