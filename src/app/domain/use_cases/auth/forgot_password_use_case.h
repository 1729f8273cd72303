#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/auth_repository.h"

namespace vintorra {

// Asks for a password-reset PIN ("auth.forgot_password"); the service's yes or no is the value.
class ForgotPasswordUseCase {
public:
    explicit ForgotPasswordUseCase(AuthRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<bool>> execute(QString email);

private:
    AuthRepository &m_repository;
};

} // namespace vintorra
