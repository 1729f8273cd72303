#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/meme_repository.h"

namespace vintorra {

// The items the user sent last in a catalogue section ("meme.recent", at most 30).
class GetRecentMemesUseCase {
public:
    explicit GetRecentMemesUseCase(MemeRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<QList<ContentItem>>> execute(QString contentType);

private:
    MemeRepository &m_repository;
};

} // namespace vintorra
