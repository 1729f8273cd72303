#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/space_repository.h"

namespace vintorra {

// Refuses an empty space id before anything is sent.
class GetSpaceTagAssignmentsUseCase {
public:
    explicit GetSpaceTagAssignmentsUseCase(SpaceRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<SpaceTagAssignmentsData>> execute(QString spaceId, std::optional<QStringList> memberUserIds = {});

private:
    SpaceRepository &m_repository;
};

} // namespace vintorra
