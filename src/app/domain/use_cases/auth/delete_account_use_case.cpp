/*
 * Deletes the account through the repository, refusing an empty password before any request; a
 * password of spaces passes.
 */
#include "domain/use_cases/auth/delete_account_use_case.h"

#include "core/exceptions/use_case_guard.h"
#include "domain/use_cases/auth/account_input.h"

namespace vintorra {

using namespace account_input;

QCoro::Task<Result<AccountDeleteResult>> DeleteAccountUseCase::execute(QString password, QString userAgent) {
    if (password.isEmpty()) co_return rejected<AccountDeleteResult>(QStringLiteral("Password is required"));
    // Capturing by reference works because this coroutine's frame, which holds both strings, stays
    // suspended until the guarded call ends.
    co_return co_await guardResult<AccountDeleteResult>(
        QStringLiteral("Unexpected error during account delete: "), [&]() -> QCoro::Task<AccountDeleteResult> {
            co_return co_await m_repository.deleteAccount(password, userAgent);
        });
}

} // namespace vintorra
