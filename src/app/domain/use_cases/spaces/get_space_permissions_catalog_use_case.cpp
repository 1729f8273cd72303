/*
 * Reads a space's permissions catalog through guardResult, turning an empty space id into a failed
 * Result first. The id is held in the coroutine frame, so the lambda may capture it by reference.
 */
#include "domain/use_cases/spaces/get_space_permissions_catalog_use_case.h"

#include "core/exceptions/use_case_guard.h"

namespace vintorra {

QCoro::Task<Result<SpacePermissionsCatalog>> GetSpacePermissionsCatalogUseCase::execute(QString spaceId) {
    if (spaceId.isEmpty()) co_return Result<SpacePermissionsCatalog>::failure(ValidationException(QStringLiteral("space_id is required")));
    co_return co_await guardResult<SpacePermissionsCatalog>(QStringLiteral("Unexpected error getting permissions catalog: "), [&] { return m_repository.getSpacePermissionsCatalog(spaceId); });
}

} // namespace vintorra
