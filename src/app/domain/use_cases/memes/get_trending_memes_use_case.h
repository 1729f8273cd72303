#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/meme_repository.h"

namespace vintorra {

// A page of what is trending in a catalogue section ("meme.trending", 24 a page).
class GetTrendingMemesUseCase {
public:
    explicit GetTrendingMemesUseCase(MemeRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<MemePageResult>> execute(QString contentType, int page = 1);

private:
    MemeRepository &m_repository;
};

} // namespace vintorra
