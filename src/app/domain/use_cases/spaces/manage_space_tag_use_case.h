#pragma once

#include "core/exceptions/result.h"
#include "domain/entities/space_tag_limits.h"
#include "domain/repositories/space_repository.h"

namespace vintorra {

// Checks a tag mutation against the request rules and the space's tag limits, then sends it.
class ManageSpaceTagUseCase {
public:
    explicit ManageSpaceTagUseCase(SpaceRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<std::optional<SpaceTag>>> execute(QString spaceId, SpaceTagManageRequest request,
                                                         SpaceTagLimits limits);

    // The first failing check, or none.
    static std::optional<QString> validate(const SpaceTagManageRequest &request, const SpaceTagLimits &limits);

private:
    SpaceRepository &m_repository;
};

} // namespace vintorra
