#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/auth_repository.h"

namespace vintorra {

// Asks the service to delete the account ("account.delete"); its answer is the value, also when it refuses.
class DeleteAccountUseCase {
public:
    explicit DeleteAccountUseCase(AuthRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<AccountDeleteResult>> execute(QString password, QString userAgent);

private:
    AuthRepository &m_repository;
};

} // namespace vintorra
