/*
 * Takes the same path as signing in, but through the repository's restore call, and returns the
 * user from the answer. The password is checked only for being present, not for its length, so a
 * short one still reaches the service.
 */
#include "domain/use_cases/auth/restore_account_use_case.h"

#include "core/exceptions/use_case_guard.h"
#include "domain/use_cases/auth/account_input.h"

namespace vintorra {

using namespace account_input;

QCoro::Task<Result<User>> RestoreAccountUseCase::execute(QString email, QString password, QString deviceName,
                                                         QString userAgent) {
    if (email.isEmpty() || password.isEmpty()) co_return rejected<User>(QStringLiteral("Email and password are required"));
    if (!email.contains(QLatin1Char('@'))) co_return rejected<User>(QStringLiteral("Invalid email format"));
    co_return co_await guardResult<User>(
        QStringLiteral("Unexpected error during account restore: "), [&]() -> QCoro::Task<User> {
            const AuthResult answer =
                co_await m_repository.restoreAccount(email, password, deviceName, QStringLiteral("desktop"), userAgent);
            // Both parts are needed: a success that brings no user ends in the refusal below.
            if (answer.isSuccess() && answer.user) co_return *answer.user;
            throw signInRefusal(answer, QStringLiteral("Account restore failed"), false);
        });
}

} // namespace vintorra
