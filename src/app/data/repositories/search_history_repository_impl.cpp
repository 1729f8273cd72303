/*
 * Keeps the recent searches of all spaces as one JSON array under a single storage key. Reading
 * parses, filters and sorts the whole array, and saving or clearing reads it, changes the list and
 * writes it all back. Such changes should therefore run one after the other, as each write
 * replaces the full document.
 */
#include "data/repositories/search_history_repository_impl.h"

#include "core/logging/api_logger.h"
#include "core/utils/clock.h"
#include "core/utils/json_reader.h"
#include "domain/repositories/storage_repository.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace vintorra {

namespace {

// Entries with equal timestamps keep their order, so a newly appended entry lands behind older
// ones of the same time.
void sortRecentsNewestFirst(QList<SearchRecentEntry> &entries) {
    std::stable_sort(entries.begin(), entries.end(),
                     [](const SearchRecentEntry &a, const SearchRecentEntry &b) { return a.timestamp > b.timestamp; });
}

} // namespace

QCoro::Task<QList<SearchRecentEntry>> SearchHistoryRepositoryImpl::readAll() {
    const QString key(kStorageKey);
    // A store that cannot be read is not an empty history: a save must not write over it.
    const std::optional<QString> stored = co_await m_storage.readOrFail(key);
    QList<SearchRecentEntry> entries;
    if (!stored || stored->isEmpty()) co_return entries;
    const QJsonDocument document = QJsonDocument::fromJson(stored->toUtf8());
    // Text that is not a JSON array reads as an empty history, not as a failure.
    if (!document.isArray()) co_return entries;
    const QDateTime now = m_clock.now().toLocalTime();
    int skipped = 0;
    for (const QJsonValue &item : document.array()) {
        if (!item.isObject()) continue;
        try {
            SearchRecentEntry entry = SearchRecentEntry::fromJson(item.toObject(), now);
            // Invalid entries and non-objects are dropped without being counted; only type errors
            // add to the logged number. Whatever is dropped here also disappears from storage at
            // the next write.
            if (entry.isValid()) entries.append(std::move(entry));
        } catch (const json::JsonTypeError &) {
            ++skipped;
        }
    }
    if (skipped > 0) m_logger.logError(QStringLiteral("Search history: skipped %1 unreadable entries").arg(skipped));
    sortRecentsNewestFirst(entries);
    co_return entries;
}

QCoro::Task<> SearchHistoryRepositoryImpl::writeAll(QList<SearchRecentEntry> entries) {
    QJsonArray array;
    for (const SearchRecentEntry &e : std::as_const(entries)) array.append(e.toJson());
    const QString key(kStorageKey);
    const QString document = QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
    co_await m_storage.write(key, document);
}

QCoro::Task<QList<SearchRecentEntry>> SearchHistoryRepositoryImpl::getRecentEntries(QString spaceId) {
    QList<SearchRecentEntry> all = co_await readAll();
    // Filtering keeps the newest-first order from readAll.
    all.removeIf([&](const SearchRecentEntry &e) { return e.spaceId != spaceId; });
    co_return all;
}

QCoro::Task<> SearchHistoryRepositoryImpl::saveRecentEntry(SearchRecentEntry entry) {
    if (entry.spaceId.isEmpty()) co_return;
    QList<SearchRecentEntry> all = co_await readAll();
    // Earlier duplicates go first, so that the new entry replaces them instead of using up another
    // place.
    all.removeIf([&](const SearchRecentEntry &e) { return e.duplicates(entry); });
    all.append(entry);
    sortRecentsNewestFirst(all);
    QList<SearchRecentEntry> kept;
    int ofSpace = 0;
    for (SearchRecentEntry &e : all) {
        // The counter rises only for the saved entry's space. With a cap of 3, that space's
        // fourth-newest entry is dropped, while other spaces keep all of theirs.
        if (e.spaceId == entry.spaceId && ++ofSpace > kMaxEntriesPerSpace) continue;
        kept.append(std::move(e));
    }
    co_await writeAll(std::move(kept));
}

QCoro::Task<> SearchHistoryRepositoryImpl::clearRecentEntries(QString spaceId) {
    QList<SearchRecentEntry> all = co_await readAll();
    all.removeIf([&](const SearchRecentEntry &e) { return e.spaceId == spaceId; });
    co_await writeAll(std::move(all));
}

} // namespace vintorra
