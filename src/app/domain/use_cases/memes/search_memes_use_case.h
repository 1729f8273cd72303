#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/meme_repository.h"

namespace vintorra {

// A page of search results ("meme.search"); the query is sent trimmed and may not be blank.
class SearchMemesUseCase {
public:
    explicit SearchMemesUseCase(MemeRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<MemePageResult>> execute(QString contentType, QString query, int page = 1);

private:
    MemeRepository &m_repository;
};

} // namespace vintorra
