#pragma once

#include "domain/repositories/search_history_repository.h"

namespace vintorra {

class ApiLogger;
class Clock;
class StorageRepository;

// The history as one JSON array under "search_recents_v1", shared by all spaces, newest first, at
// most 20 entries per space. Each operation reads and rewrites the whole document. An entry that
// cannot be read is skipped (and logged) rather than losing the others with it; a document that is
// not an array reads as empty and is replaced by the next save. A store that cannot be read fails
// the operation: nothing is written over a history that may still be there.
class SearchHistoryRepositoryImpl final : public SearchHistoryRepository {
public:
    static constexpr QLatin1StringView kStorageKey{"search_recents_v1"};

    SearchHistoryRepositoryImpl(StorageRepository &storage, Clock &clock, const ApiLogger &logger)
        : m_storage(storage), m_clock(clock), m_logger(logger) {}

    QCoro::Task<QList<SearchRecentEntry>> getRecentEntries(QString spaceId) override;
    QCoro::Task<> saveRecentEntry(SearchRecentEntry entry) override;
    QCoro::Task<> clearRecentEntries(QString spaceId) override;

private:
    QCoro::Task<QList<SearchRecentEntry>> readAll();
    QCoro::Task<> writeAll(QList<SearchRecentEntry> entries);

    StorageRepository &m_storage;
    Clock &m_clock;
    const ApiLogger &m_logger;
};

} // namespace vintorra
