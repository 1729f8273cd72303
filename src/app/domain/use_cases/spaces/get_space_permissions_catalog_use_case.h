#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/space_repository.h"

namespace vintorra {

// Refuses an empty space id before anything is sent.
class GetSpacePermissionsCatalogUseCase {
public:
    explicit GetSpacePermissionsCatalogUseCase(SpaceRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<SpacePermissionsCatalog>> execute(QString spaceId);

private:
    SpaceRepository &m_repository;
};

} // namespace vintorra
