#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/auth_repository.h"

namespace vintorra {

// Registers a new account ("auth.register"); a refusal becomes an UnknownApiException with the service's text.
class RegisterUseCase {
public:
    explicit RegisterUseCase(AuthRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<User>> execute(QString username, QString email, QString password, QString deviceName, QString userAgent);

private:
    AuthRepository &m_repository;
};

} // namespace vintorra
