#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/auth_repository.h"

namespace vintorra {

// Asks for a new verification PIN ("auth.resend_verification").
class ResendVerificationUseCase {
public:
    explicit ResendVerificationUseCase(AuthRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<bool>> execute(QString userId);

private:
    AuthRepository &m_repository;
};

} // namespace vintorra
