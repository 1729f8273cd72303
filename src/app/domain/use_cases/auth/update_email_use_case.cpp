/*
 * Requires a user ID and a plausible new address, then returns the string the repository answers
 * with, which callers should use rather than the one they passed in.
 */
#include "domain/use_cases/auth/update_email_use_case.h"

#include "core/exceptions/use_case_guard.h"
#include "domain/use_cases/auth/account_input.h"

namespace vintorra {

using namespace account_input;

QCoro::Task<Result<QString>> UpdateEmailUseCase::execute(QString userId, QString newEmail) {
    if (userId.isEmpty()) co_return rejected<QString>(QStringLiteral("User ID is required"));
    if (newEmail.isEmpty()) co_return rejected<QString>(QStringLiteral("Email is required"));
    if (!newEmail.contains(QLatin1Char('@')) || !newEmail.contains(QLatin1Char('.')))
        co_return rejected<QString>(QStringLiteral("Invalid email format"));
    co_return co_await guardResult<QString>(QStringLiteral("Unexpected error during email update: "),
                                            [&]() -> QCoro::Task<QString> {
                                                co_return co_await m_repository.updateEmail(userId, newEmail);
                                            });
}

} // namespace vintorra
