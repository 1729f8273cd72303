/*
 * Reads the signed-in user's profile from the repository through guardResult and hands it back as
 * a Result.
 */
#include "domain/use_cases/users/get_current_user_profile_use_case.h"

#include "core/exceptions/use_case_guard.h"

namespace vintorra {

QCoro::Task<Result<User>> GetCurrentUserProfileUseCase::execute() {
    UserRepository *repository = &m_repository;
    // Captures the repository pointer, not this.
    auto body = [repository] { return repository->getCurrentUserProfile(); };
    co_return co_await guardResult<User>(QStringLiteral("Unexpected error fetching profile: "), std::move(body));
}

} // namespace vintorra
