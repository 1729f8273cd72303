#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/meme_repository.h"

namespace vintorra {

// The categories of a catalogue section ("meme.categories").
class GetMemeCategoriesUseCase {
public:
    explicit GetMemeCategoriesUseCase(MemeRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<QList<MemeCategory>>> execute(QString contentType);

private:
    MemeRepository &m_repository;
};

} // namespace vintorra
