/*
 * Checks both ids before the repository is asked, then loads the profile through guardResult.
 */
#include "domain/use_cases/users/get_user_public_profile_use_case.h"

#include "core/exceptions/use_case_guard.h"

namespace vintorra {

// The ids are taken by value because a coroutine's reference parameters could dangle after a
// suspension.
QCoro::Task<Result<User>> GetUserPublicProfileUseCase::execute(QString spaceId, QString userId) {
    // With both ids empty, the space is the one reported.
    if (spaceId.isEmpty()) co_return Result<User>::failure(ValidationException(QStringLiteral("space_id is required")));
    if (userId.isEmpty()) co_return Result<User>::failure(ValidationException(QStringLiteral("user_id is required")));
    UserRepository *repository = &m_repository;
    auto body = [repository, spaceId, userId] {
                                             return repository->getUserPublicProfile(spaceId, userId);
                                         };
    co_return co_await guardResult<User>(QStringLiteral("Unexpected error fetching user profile: "), std::move(body));
}

} // namespace vintorra
