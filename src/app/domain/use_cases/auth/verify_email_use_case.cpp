/*
 * Checks that both values are present and the PIN has the right form before the repository is
 * asked, so a malformed PIN costs no request.
 */
#include "domain/use_cases/auth/verify_email_use_case.h"

#include "core/exceptions/use_case_guard.h"
#include "domain/use_cases/auth/account_input.h"

namespace vintorra {

using namespace account_input;

QCoro::Task<Result<bool>> VerifyEmailUseCase::execute(QString userId, QString pinCode) {
    if (userId.isEmpty()) co_return rejected<bool>(QStringLiteral("User ID is required"));
    if (pinCode.isEmpty()) co_return rejected<bool>(QStringLiteral("PIN code is required"));
    if (!matchesWhole(pinCode, pinPattern())) co_return rejected<bool>(QStringLiteral("PIN code must be 4 digits"));
    co_return co_await guardResult<bool>(
        QStringLiteral("Unexpected error during email verification: "), [&]() -> QCoro::Task<bool> {
            const bool verified = co_await m_repository.verifyEmail(userId, pinCode);
            if (verified) co_return true;
            // The repository's false does not say which case applies, so the text names both; a
            // successful Result holds true.
            throw ValidationException(QStringLiteral("Invalid PIN code or email already verified"));
        });
}

} // namespace vintorra
