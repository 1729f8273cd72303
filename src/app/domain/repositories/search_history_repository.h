#pragma once

#include "domain/entities/search_recent_entry.h"

#include <QList>

#include <qcoro/qcorotask.h>

namespace vintorra {

// The search history of every space, newest first. Failures of the store itself are thrown.
class SearchHistoryRepository {
public:
    static constexpr int kMaxEntriesPerSpace = 20;

    virtual ~SearchHistoryRepository() = default;
    virtual QCoro::Task<QList<SearchRecentEntry>> getRecentEntries(QString spaceId) = 0;
    // A duplicate of the entry moves to the top with the new label and time.
    virtual QCoro::Task<> saveRecentEntry(SearchRecentEntry entry) = 0;
    virtual QCoro::Task<> clearRecentEntries(QString spaceId) = 0;
};

} // namespace vintorra
