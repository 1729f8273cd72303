#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/auth_repository.h"

namespace vintorra {

// Restores an account pending deletion and signs in ("account.restore").
class RestoreAccountUseCase {
public:
    explicit RestoreAccountUseCase(AuthRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<User>> execute(QString email, QString password, QString deviceName, QString userAgent);

private:
    AuthRepository &m_repository;
};

} // namespace vintorra
