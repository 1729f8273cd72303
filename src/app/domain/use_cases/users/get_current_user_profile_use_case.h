/*
 * Declares a use case that keeps a reference to a repository it does not own, which must outlive
 * it.
 */
#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/user_repository.h"

namespace vintorra {

// The own profile ("user.me").
class GetCurrentUserProfileUseCase {
public:
    explicit GetCurrentUserProfileUseCase(UserRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<User>> execute();

private:
    UserRepository &m_repository;
};

} // namespace vintorra
