#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/auth_repository.h"

namespace vintorra {

// Confirms the e-mail address with the PIN ("auth.verify_email").
class VerifyEmailUseCase {
public:
    explicit VerifyEmailUseCase(AuthRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<bool>> execute(QString userId, QString pinCode);

private:
    AuthRepository &m_repository;
};

} // namespace vintorra
