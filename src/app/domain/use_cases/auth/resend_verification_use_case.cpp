/*
 * Requires a user ID and asks the repository to send the PIN again. A false answer is thrown as a
 * ValidationException, so a successful Result holds true and callers need to handle failure only.
 */
#include "domain/use_cases/auth/resend_verification_use_case.h"

#include "core/exceptions/use_case_guard.h"
#include "domain/use_cases/auth/account_input.h"

namespace vintorra {

using namespace account_input;

QCoro::Task<Result<bool>> ResendVerificationUseCase::execute(QString userId) {
    if (userId.isEmpty()) co_return rejected<bool>(QStringLiteral("User ID is required"));
    co_return co_await guardResult<bool>(
        QStringLiteral("Unexpected error during resend verification: "), [&]() -> QCoro::Task<bool> {
            const bool sent = co_await m_repository.resendVerification(userId);
            if (sent) co_return true;
            throw ValidationException(QStringLiteral("Failed to resend verification email"));
        });
}

} // namespace vintorra
