/*
 * Turns typed text into a paged list of message hits. A scheduled query goes through the debounce
 * timer into searchNow, which parses it, has a named author resolved and hands an ActiveSearch to
 * fetchFirstPage. That leaves m_active and m_nextCursor behind, and loadMore continues from them.
 * Both fetches ask the page cache before the use case and pass failures to handleFailure, which
 * may start a cooldown. A reply is applied only if the provider still lives and m_generation is
 * the one the request started with.
 */
#include "presentation/providers/search/message_search_provider.h"

#include "core/exceptions/api_exception.h"
#include "core/exceptions/retry_wait.h"
#include "core/utils/task.h"
#include "domain/use_cases/search/search_messages_use_case.h"

#include <QPointer>
#include <QSet>

namespace vintorra {

namespace {

// What a search is, as far as the hits it finds go: the query as typed (any case, trimmed) and where.
QString searchIdentity(const QString &query, MessageSearchScope scope, const QString &spaceId,
                       const std::optional<QString> &conversationId) {
    // For query " Hello " in space s1 without a conversation, the parts after the scope name are
    // "s1||hello". The empty part keeps the place of the missing conversation id.
    return QStringList{scopeValueName(scope), spaceId, conversationId.value_or(QString()), query.trimmed().toLower()}.join(
        QLatin1Char('|'));
}

// Catches rate limits that arrive as another exception type and show only in the message text. The
// phrases must stay in lower case, because the message is lowered before the comparison.
bool namesSearchRateLimit(const QString &message) {
    const QString lower = message.toLower();
    return lower.contains(QLatin1StringView("rate limit exceeded")) || lower.contains(QLatin1StringView("too many requests"));
}

} // namespace

// The resolver is created with this provider as its QObject parent, which deletes it, so the raw
// pointer needs no delete.
MessageSearchProvider::MessageSearchProvider(GetSpaceMembersUseCase &members, SearchMessagesUseCase &search, Clock &clock,
                                             QObject *parent)
    : QObject(parent), m_search(search), m_clock(clock), m_cache(clock), m_authors(new SearchAuthorResolver(members, clock, this)) {}

MessageSearchProvider::~MessageSearchProvider() = default;

// The end moment itself is already outside the cooldown. m_cooldownUntil may stay set a little
// longer, until the next tick clears it, so test this method and not the field.
bool MessageSearchProvider::isInCooldown() const { return m_cooldownUntil && m_clock.now() < *m_cooldownUntil; }

QString MessageSearchProvider::cooldownText() const {
    if (!isInCooldown()) return {};
    const qint64 leftMs = m_clock.now().msecsTo(*m_cooldownUntil);
    // Rounds up to whole seconds: 1500 ms gives 2499 / 1000 = 2, and 1000 ms gives 1. The clock is
    // read a second time here, so the rest may have shrunk to zero or below since the check; the
    // lower bound of 1 covers that.
    const qint64 seconds = std::max<qint64>(1, (leftMs + 999) / 1000);
    return QStringLiteral("Слишком много запросов. Поиск снова через %1 с").arg(seconds);
}

std::optional<Millis> MessageSearchProvider::cooldownFor(const ApiException &error) {
    const auto *rateLimit = dynamic_cast<const RateLimitException *>(&error);
    if (!rateLimit && !namesSearchRateLimit(error.message())) return std::nullopt;
    // The exception's own value goes before a number found in the text; the default applies only
    // when neither gives one.
    if (rateLimit && rateLimit->retryAfter()) return *rateLimit->retryAfter();
    if (const auto named = retryAfterNamedIn(error.message())) return *named;
    return kDefaultCooldown;
}

SearchPageCache::KeyParts MessageSearchProvider::keyParts(const ActiveSearch &s, const QString &cursor) const {
    // The text is lowered so that queries differing only in case share a page. An empty cursor
    // stands for the first page, so first and further pages of one search get separate entries.
    return SearchPageCache::KeyParts{s.scope, s.spaceId, s.conversationId.value_or(QString()), s.query.text.toLower(),
                                     s.authorId.value_or(QString()), s.query.hasAttachments, cursor};
}

void MessageSearchProvider::replaceResults(QList<SearchMessageResult> hits, const QString &shownFor) {
    // Read before the move below, since the signal depends on whether anything was shown earlier.
    const bool wasEmpty = m_results.isEmpty();
    m_results = std::move(hits);
    // An empty list belongs to no query, so m_shownFor is cleared along with it.
    m_shownFor = m_results.isEmpty() ? QString() : shownFor;
    if (!(wasEmpty && m_results.isEmpty())) Q_EMIT resultsReplaced();
}

// A page that repeats a hit, within itself or against what is shown, adds it once, at its first place.
void MessageSearchProvider::appendResults(const QList<SearchMessageResult> &hits) {
    // Holds the ids already shown and grows with the ones added below, which catches repeats
    // inside the new page as well.
    QSet<QString> held;
    for (const SearchMessageResult &r : std::as_const(m_results)) held.insert(r.messageId);
    // Index of the first new row. With 20 hits shown and a page of 20 that repeats 3, the signal
    // carries 20 and the list ends at 37; a page of repeats only sends no signal.
    const int from = static_cast<int>(m_results.size());
    for (const SearchMessageResult &r : hits) {
        if (held.contains(r.messageId)) continue;
        held.insert(r.messageId);
        m_results.append(r);
    }
    if (m_results.size() > from) Q_EMIT resultsAppended(from);
}

// Brings the search state back to the start but keeps the cached pages. It does not emit changed,
// so callers have to do that once they are done.
void MessageSearchProvider::reset() {
    m_debounce.reset();
    endCooldown();
    // Makes a reply still under way stale, so it cannot refill the list just emptied.
    ++m_generation;
    m_isLoading = m_isLoadingMore = false;
    replaceResults({}, {});
    m_nextCursor.clear();
    m_active.reset();
}

void MessageSearchProvider::clearResults() {
    reset();
    Q_EMIT changed();
}

void MessageSearchProvider::scheduleSearch(const QString &query, MessageSearchScope scope, const QString &spaceId,
                                           std::optional<QString> conversationId) {
    // Dropping the earlier timer restarts the wait with each call, so only the last query of a
    // quick series is searched.
    m_debounce.reset();
    if (query.trimmed().isEmpty()) {
        reset();
    } else {
        // The arguments are captured by value because the references may be gone when the timer
        // fires.
        m_debounce = m_clock.startTimer(kDebounce, false, this, [this, query, scope, spaceId, conversationId] {
            spawn(searchNow(query, scope, spaceId, conversationId), "MessageSearchProvider.search");
        });
    }
    Q_EMIT changed();
}

QCoro::Task<> MessageSearchProvider::searchNow(QString query, MessageSearchScope scope, QString spaceId,
                                               std::optional<QString> conversationId) {
    // A direct call also drops a query still waiting, which would otherwise run later and overtake
    // this one.
    m_debounce.reset();
    const QString identity = searchIdentity(query, scope, spaceId, conversationId);
    // The generation is not raised here: a cooldown starts only when the current request fails,
    // and none is sent while it lasts, so no current reply is awaited.
    if (isInCooldown()) {
        m_isLoading = m_isLoadingMore = false;
        // Held back: hits of another query do not stay under this one.
        if (m_shownFor != identity) {
            replaceResults({}, {});
            m_nextCursor.clear();
            m_active.reset();
        }
        Q_EMIT changed();
        co_return;
    }
    const Result<ParsedSearchQuery> parsed = SearchMessagesUseCase::parseQuery(query);
    // Raised before the parse result is looked at, so a query that cannot be parsed also overtakes
    // the search before it.
    ++m_generation;
    if (parsed.isFailure()) {
        m_isLoading = m_isLoadingMore = false;
        replaceResults({}, {});
        m_nextCursor.clear();
        m_active.reset();
        Q_EMIT changed();
        co_return;
    }
    const int generation = m_generation;
    m_isLoading = true;
    m_isLoadingMore = false;
    // Without an active search and a cursor loadMore returns at once, so no page of the old search
    // can be added while the new one runs. The old hits stay visible until the reply.
    m_active.reset();
    m_nextCursor.clear();
    Q_EMIT changed();

    ActiveSearch search{scope, spaceId, conversationId, parsed.value(), std::nullopt, identity};
    if (parsed.value().fromUsername) {
        QPointer<MessageSearchProvider> self(this);
        const std::optional<QString> author = co_await m_authors->resolve(spaceId, *parsed.value().fromUsername);
        // The pointer is tested first, because m_generation is a member and may not be read once
        // the provider is gone.
        if (!self || generation != m_generation) co_return;
        // Without an author id no search is sent, since it would ignore the author filter. A
        // failed look-up also comes back as none and ends here.
        if (!author) {
            m_isLoading = m_isLoadingMore = false;
            replaceResults({}, {});
            Q_EMIT changed();
            co_return;
        }
        search.authorId = author;
    }
    co_await fetchFirstPage(std::move(search), generation);
}

QCoro::Task<> MessageSearchProvider::fetchFirstPage(ActiveSearch search, int generation) {
    const QString key = SearchPageCache::keyOf(keyParts(search, {}));
    if (const std::optional<SearchMessagesPage> cached = m_cache.take(key)) {
        m_isLoading = m_isLoadingMore = false;
        // The identity is copied out here, before search is moved into m_active.
        replaceResults(cached->results, search.identity);
        m_nextCursor = cached->nextCursor;
        m_active = std::move(search);
        Q_EMIT changed();
        co_return;
    }
    const bool inConversation = search.scope == MessageSearchScope::conversation;
    // The use case gets either a conversation or a list with one space, not both. Outside the
    // conversation scope a given conversation id is not sent.
    const std::optional<QString> conversation = inConversation ? search.conversationId : std::nullopt;
    const std::optional<QStringList> spaces = inConversation ? std::nullopt : std::optional<QStringList>(QStringList{search.spaceId});
    QPointer<MessageSearchProvider> self(this);
    const Result<SearchMessagesPage> page = co_await m_search.execute(conversation, search.authorId, search.query, spaces);
    if (!self || generation != m_generation) co_return;
    m_isLoading = false;
    if (page.isSuccess()) {
        replaceResults(page.value().results, search.identity);
        m_nextCursor = page.value().nextCursor;
        m_cache.store(key, page.value());
        // Set only on success, so after a failed first page there is nothing for loadMore to
        // continue.
        m_active = std::move(search);
    } else {
        // The hits shown were found for an earlier query: a failed one leaves none.
        replaceResults({}, {});
        handleFailure(page.error());
    }
    Q_EMIT changed();
}

QCoro::Task<> MessageSearchProvider::loadMore() {
    // The loading flags keep two calls from fetching the same cursor.
    if (m_isLoading || m_isLoadingMore || !m_active || m_nextCursor.isEmpty()) co_return;
    if (isInCooldown()) {
        Q_EMIT changed();
        co_return;
    }
    // Copied, because a new search or a reset may clear m_active while this coroutine is
    // suspended.
    const ActiveSearch search = *m_active;
    const QString cursor = m_nextCursor;
    const QString key = SearchPageCache::keyOf(keyParts(search, cursor));
    if (const std::optional<SearchMessagesPage> cached = m_cache.take(key)) {
        appendResults(cached->results);
        m_nextCursor = cached->nextCursor;
        Q_EMIT changed();
        co_return;
    }
    const int generation = ++m_generation;
    m_isLoadingMore = true;
    Q_EMIT changed();
    const bool inConversation = search.scope == MessageSearchScope::conversation;
    const std::optional<QString> conversation = inConversation ? search.conversationId : std::nullopt;
    const std::optional<QStringList> spaces = inConversation ? std::nullopt : std::optional<QStringList>(QStringList{search.spaceId});
    QPointer<MessageSearchProvider> self(this);
    const std::optional<QString> pageCursor(cursor);
    const Result<SearchMessagesPage> page = co_await m_search.execute(conversation, search.authorId, search.query, spaces, pageCursor);
    if (!self) co_return;
    if (generation != m_generation) {
        if (m_isLoadingMore) {
            m_isLoadingMore = false;
            Q_EMIT changed();
        }
        co_return;
    }
    m_isLoadingMore = false;
    if (page.isSuccess()) {
        appendResults(page.value().results);
        m_nextCursor = page.value().nextCursor;
        m_cache.store(key, page.value());
    } else {
        // The hits, the cursor and m_active stay as they are, so the same page can be requested
        // again.
        handleFailure(page.error());
    }
    Q_EMIT changed();
}

void MessageSearchProvider::requestMore() { spawn(loadMore(), "MessageSearchProvider.loadMore"); }

void MessageSearchProvider::handleFailure(const ApiException &error) {
    if (const std::optional<Millis> cooldown = cooldownFor(error)) startCooldown(*cooldown);
}

void MessageSearchProvider::startCooldown(Millis duration) {
    m_cooldownUntil = m_clock.now().addMSecs(duration.count());
    // Each tick emits changed so that views read the countdown text again; the first tick at or
    // after the end clears the cooldown.
    m_cooldownTicker = m_clock.startTimer(kCooldownTick, true, this, [this] {
        if (!isInCooldown()) endCooldown();
        Q_EMIT changed();
    });
}

void MessageSearchProvider::endCooldown() {
    m_cooldownTicker.reset();
    m_cooldownUntil.reset();
}

} // namespace vintorra
