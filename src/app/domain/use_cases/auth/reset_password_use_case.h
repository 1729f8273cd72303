#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/auth_repository.h"

namespace vintorra {

// Sets a new password with the reset PIN ("auth.reset_password").
class ResetPasswordUseCase {
public:
    explicit ResetPasswordUseCase(AuthRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<bool>> execute(QString email, QString pinCode, QString newPassword);

private:
    AuthRepository &m_repository;
};

} // namespace vintorra
