#pragma once

#include "domain/repositories/meme_repository.h"

namespace vintorra {

// Tells the service an item was sent ("meme.record_usage"); completes once answered or failed and
// reports nothing.
class RecordMemeUsageUseCase {
public:
    explicit RecordMemeUsageUseCase(MemeRepository &repository) : m_repository(repository) {}
    QCoro::Task<> execute(QString itemId) { return m_repository.recordUsage(std::move(itemId)); }

private:
    MemeRepository &m_repository;
};

} // namespace vintorra
