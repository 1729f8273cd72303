#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/user_repository.h"

namespace vintorra {

// Another member's profile in a space ("user.get").
class GetUserPublicProfileUseCase {
public:
    explicit GetUserPublicProfileUseCase(UserRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<User>> execute(QString spaceId, QString userId);

private:
    UserRepository &m_repository;
};

} // namespace vintorra
