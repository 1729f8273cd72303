/*
 * Reads a space's tags through guardResult; an empty space id ends in a failed Result with a
 * ValidationException, without a repository call.
 */
#include "domain/use_cases/spaces/get_space_tags_use_case.h"

#include "core/exceptions/use_case_guard.h"

namespace vintorra {

QCoro::Task<Result<SpaceTagsData>> GetSpaceTagsUseCase::execute(QString spaceId) {
    if (spaceId.isEmpty()) co_return Result<SpaceTagsData>::failure(ValidationException(QStringLiteral("space_id is required")));
    co_return co_await guardResult<SpaceTagsData>(QStringLiteral("Unexpected error getting space tags: "), [&] { return m_repository.getSpaceTags(spaceId); });
}

} // namespace vintorra
