/*
 * Looks up the tag data of one user in one space, through guardResult. The space id is checked
 * before the user id, so when both are empty the caller sees only the message about the space id.
 */
#include "domain/use_cases/spaces/get_user_space_tags_use_case.h"

#include "core/exceptions/use_case_guard.h"

namespace vintorra {

QCoro::Task<Result<UserSpaceTagsData>> GetUserSpaceTagsUseCase::execute(QString spaceId, QString userId) {
    using R = Result<UserSpaceTagsData>;
    if (spaceId.isEmpty()) co_return R::failure(ValidationException(QStringLiteral("space_id is required")));
    if (userId.isEmpty()) co_return R::failure(ValidationException(QStringLiteral("user_id is required")));
    co_return co_await guardResult<UserSpaceTagsData>(QStringLiteral("Unexpected error fetching user space tags: "),
                                                      [&] { return m_repository.getUserSpaceTags(spaceId, userId); });
}

} // namespace vintorra
