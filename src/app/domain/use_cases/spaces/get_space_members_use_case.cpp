/*
 * Fetches one page of a space's members after checking the space id and the page size, so a bad
 * request fails locally with a ValidationException. The optional cursor, id filter and search text
 * aren't checked here.
 */
#include "domain/use_cases/spaces/get_space_members_use_case.h"

#include "core/exceptions/use_case_guard.h"

namespace vintorra {

QCoro::Task<Result<QList<SpaceMember>>> GetSpaceMembersUseCase::execute(QString spaceId, Options options) {
    using R = Result<QList<SpaceMember>>;
    if (spaceId.isEmpty()) co_return R::failure(ValidationException(QStringLiteral("space_id is required")));
    if (options.limit < 1) co_return R::failure(ValidationException(QStringLiteral("limit must be greater than 0")));
    if (options.limit > 500) co_return R::failure(ValidationException(QStringLiteral("limit cannot exceed 500")));
    // Filled by position, so the order here must follow the fields of SpaceMembersQuery. The query
    // outlives the await because it sits in the coroutine frame.
    SpaceMembersQuery query{spaceId, options.afterUserId, options.filterUserIds, options.limit, options.searchQuery};
    co_return co_await guardResult<QList<SpaceMember>>(QStringLiteral("Unexpected error getting space members: "),
                                                       [&] { return m_repository.getSpaceMembers(query); });
}

} // namespace vintorra
