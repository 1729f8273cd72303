/*
 * Checks the credentials locally, signs in through the repository as a "desktop" client and hands
 * back the user from the answer. Whatever is not a usable success is thrown inside the guarded
 * lambda.
 */
#include "domain/use_cases/auth/login_use_case.h"

#include "core/exceptions/use_case_guard.h"
#include "domain/use_cases/auth/account_input.h"

namespace vintorra {

using namespace account_input;

QCoro::Task<Result<User>> LoginUseCase::execute(QString email, QString password, QString deviceName, QString userAgent) {
    if (email.isEmpty() || password.isEmpty()) co_return rejected<User>(QStringLiteral("Email and password are required"));
    if (!email.contains(QLatin1Char('@'))) co_return rejected<User>(QStringLiteral("Invalid email format"));
    if (password.size() < 8) co_return rejected<User>(QStringLiteral("Password must be at least 8 characters"));
    co_return co_await guardResult<User>(QStringLiteral("Unexpected error during login: "), [&]() -> QCoro::Task<User> {
        const AuthResult answer =
            co_await m_repository.login(email, password, deviceName, QStringLiteral("desktop"), userAgent);
        // A success without a user counts as a refusal too, so the optional is only dereferenced
        // when it holds one.
        if (answer.isSuccess() && answer.user) co_return *answer.user;
        throw signInRefusal(answer, QStringLiteral("Login failed"), true);
    });
}

} // namespace vintorra
