/*
 * Reads, saves and clears recent searches, one class per action, each forwarding to a repository
 * held by reference that must outlive it.
 */
#pragma once

#include "domain/repositories/search_history_repository.h"

namespace vintorra {

// Pass-throughs to the history: failures of the store reach the caller as thrown errors.
class GetSearchHistoryUseCase {
public:
    explicit GetSearchHistoryUseCase(SearchHistoryRepository &repository) : m_repository(repository) {}
    // Not a coroutine itself: it returns the repository's task directly, and the id is moved into
    // that call.
    QCoro::Task<QList<SearchRecentEntry>> execute(QString spaceId) { return m_repository.getRecentEntries(std::move(spaceId)); }

private:
    SearchHistoryRepository &m_repository;
};

class SaveSearchHistoryItemUseCase {
public:
    explicit SaveSearchHistoryItemUseCase(SearchHistoryRepository &repository) : m_repository(repository) {}
    // The caller has to await the returned task to learn of a failed save.
    QCoro::Task<> execute(SearchRecentEntry entry) { return m_repository.saveRecentEntry(std::move(entry)); }

private:
    SearchHistoryRepository &m_repository;
};

class ClearSearchHistoryUseCase {
public:
    explicit ClearSearchHistoryUseCase(SearchHistoryRepository &repository) : m_repository(repository) {}
    QCoro::Task<> execute(QString spaceId) { return m_repository.clearRecentEntries(std::move(spaceId)); }

private:
    SearchHistoryRepository &m_repository;
};

} // namespace vintorra
