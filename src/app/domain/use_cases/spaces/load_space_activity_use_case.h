/*
 * Declares the activity summary read, which keeps only a reference to its repository, so the
 * repository must outlive it.
 */
#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/space_activity_repository.h"

namespace vintorra {

class LoadSpaceActivityUseCase {
public:
    explicit LoadSpaceActivityUseCase(SpaceActivityRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<QList<SpaceActivitySummary>>> execute();

private:
    SpaceActivityRepository &m_repository;
};

} // namespace vintorra
