/*
 * Declares the space list read; it holds its repository by reference and must not outlive it.
 */
#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/space_repository.h"

namespace vintorra {

class LoadSpacesUseCase {
public:
    explicit LoadSpacesUseCase(SpaceRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<QList<Space>>> execute();

private:
    SpaceRepository &m_repository;
};

} // namespace vintorra
