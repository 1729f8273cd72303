#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/auth_repository.h"

namespace vintorra {

// Signs in ("auth.login"). A refusal becomes an AuthException: pending deletion, invalid credentials, or the service's text.
class LoginUseCase {
public:
    explicit LoginUseCase(AuthRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<User>> execute(QString email, QString password, QString deviceName, QString userAgent);

private:
    AuthRepository &m_repository;
};

} // namespace vintorra
