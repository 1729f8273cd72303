#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/auth_repository.h"

namespace vintorra {

// Changes the e-mail address ("auth.update_email"); answers the address the service confirmed.
class UpdateEmailUseCase {
public:
    explicit UpdateEmailUseCase(AuthRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<QString>> execute(QString userId, QString newEmail);

private:
    AuthRepository &m_repository;
};

} // namespace vintorra
