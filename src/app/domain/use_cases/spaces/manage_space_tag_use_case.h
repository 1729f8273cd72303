#pragma once

#include "core/exceptions/result.h"
#include "domain/entities/space_tag_limits.h"
#include "domain/repositories/space_repository.h"

namespace vintorra {

// Checks a tag mutation against the request rules and the space's tag limits, then sends it.
// What is checked is what is sent: the request is trimmed first (ids, name, colour, icon; blank
// target ids dropped), so a name with blanks around it neither passes a length check it would
// fail as sent nor reaches the service with its blanks.
class ManageSpaceTagUseCase {
public:
    explicit ManageSpaceTagUseCase(SpaceRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<std::optional<SpaceTag>>> execute(QString spaceId, SpaceTagManageRequest request,
                                                         SpaceTagLimits limits);

    // The request as it is sent: texts trimmed, blank target ids dropped.
    static SpaceTagManageRequest normalized(SpaceTagManageRequest request);
    // The first failing check of a request as it stands (no trimming), or none.
    static std::optional<QString> validate(const SpaceTagManageRequest &request, const SpaceTagLimits &limits);

private:
    SpaceRepository &m_repository;
};

} // namespace vintorra
