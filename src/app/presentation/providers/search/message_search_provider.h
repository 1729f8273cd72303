#pragma once

#include "core/utils/clock.h"
#include "domain/entities/parsed_search_query.h"
#include "domain/entities/search_message_result.h"
#include "presentation/providers/search/search_author_resolver.h"
#include "presentation/providers/search/search_page_cache.h"

#include <QDateTime>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include <qcoro/qcorotask.h>

namespace vintorra {

class ApiException;
class GetSpaceMembersUseCase;
class SearchMessagesUseCase;

// The state of one message search: the typed query waits 900 ms, a "from:@name" is resolved to a
// member of the space, the first page is fetched (or taken from the 30 s page cache), further pages
// are appended without showing a hit twice, and a rate-limit failure holds every request back for a
// cooldown. Every search, further page and reset raises a generation, so a reply that was overtaken
// changes nothing.
//
// The hits shown always belong to the query they were found for: a search that fails, or is held
// back by the cooldown, for another query than the one of the hits on screen empties them rather
// than leaving them under the new query.
class MessageSearchProvider : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the main screen")
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(bool isLoadingMore READ isLoadingMore NOTIFY changed)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY changed)
    Q_PROPERTY(int resultCount READ resultCount NOTIFY changed)
    Q_PROPERTY(bool isInCooldown READ isInCooldown NOTIFY changed)
    // "" outside a cooldown; counts the seconds down while one lasts.
    Q_PROPERTY(QString cooldownText READ cooldownText NOTIFY changed)

public:
    static constexpr Millis kDebounce{900};
    static constexpr Millis kDefaultCooldown{60'000};
    static constexpr Millis kCooldownTick{1000};

    MessageSearchProvider(GetSpaceMembersUseCase &members, SearchMessagesUseCase &search, Clock &clock, QObject *parent = nullptr);
    ~MessageSearchProvider() override;

    // Starts the 900 ms wait for this query; a blank query resets at once (and ends a cooldown).
    void scheduleSearch(const QString &query, MessageSearchScope scope, const QString &spaceId,
                        std::optional<QString> conversationId = std::nullopt);
    // Runs the search at once; completes when it finished or was overtaken.
    QCoro::Task<> searchNow(QString query, MessageSearchScope scope, QString spaceId, std::optional<QString> conversationId);
    // The next page of the shown search; nothing while a page loads or when there is none.
    QCoro::Task<> loadMore();
    Q_INVOKABLE void requestMore();
    Q_INVOKABLE void clearResults();
    // Forgets every cached page: the next search asks the service again.
    void dropCachedPages() { m_cache.clear(); }

    const QList<SearchMessageResult> &results() const { return m_results; }
    bool isLoading() const { return m_isLoading; }
    bool isLoadingMore() const { return m_isLoadingMore; }
    bool hasMore() const { return !m_nextCursor.isEmpty(); }
    int resultCount() const { return static_cast<int>(m_results.size()); }
    bool isInCooldown() const;
    QString cooldownText() const;
    int generation() const { return m_generation; }

    // The cooldown a failure asks for, or none when it is no rate limit: the exception's retry-after,
    // else a number of seconds named in its message, else 60 s.
    static std::optional<Millis> cooldownFor(const ApiException &error);

signals:
    void changed();
    // The whole list was replaced (a new search, a reset).
    void resultsReplaced();
    // Hits were appended from this position on (a further page).
    void resultsAppended(int from);

private:
    struct ActiveSearch {
        MessageSearchScope scope = MessageSearchScope::space;
        QString spaceId;
        std::optional<QString> conversationId;
        ParsedSearchQuery query;
        std::optional<QString> authorId;
        QString identity;
    };
    SearchPageCache::KeyParts keyParts(const ActiveSearch &search, const QString &cursor) const;
    void reset();
    void replaceResults(QList<SearchMessageResult> hits, const QString &shownFor);
    void appendResults(const QList<SearchMessageResult> &hits);
    void handleFailure(const ApiException &error);
    void startCooldown(Millis duration);
    void endCooldown();
    QCoro::Task<> fetchFirstPage(ActiveSearch search, int generation);

    SearchMessagesUseCase &m_search;
    Clock &m_clock;
    SearchPageCache m_cache;
    SearchAuthorResolver *m_authors;
    QList<SearchMessageResult> m_results;
    QString m_shownFor;  // the search the shown hits were found for (searchIdentity)
    bool m_isLoading = false;
    bool m_isLoadingMore = false;
    QString m_nextCursor;
    std::optional<QDateTime> m_cooldownUntil;
    int m_generation = 0;
    std::optional<ActiveSearch> m_active;
    DeferredTimer m_debounce;
    DeferredTimer m_cooldownTicker;
};

} // namespace vintorra
