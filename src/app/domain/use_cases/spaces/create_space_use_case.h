#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/space_repository.h"

namespace vintorra {

// Checks the name (required, at most 100 UTF-16 units) and description (at most 500), untrimmed.
class CreateSpaceUseCase {
public:
    explicit CreateSpaceUseCase(SpaceRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<Space>> execute(QString name, QString description);

private:
    SpaceRepository &m_repository;
};

} // namespace vintorra
