/*
 * Runs one picker tab: it loads first pages of trending items or search results, appends further
 * pages and flips favourite marks. `initialize` comes first, because the content type it stores
 * goes out with every listing request. Each first page takes a new listing number, and answers are
 * compared with that number after the wait, so an overtaken answer changes nothing. The item list
 * and the QML model are replaced together in `setItems`, and `changed` is told separately once the
 * other fields are set. After each wait the code checks that the provider still exists before
 * using its members.
 */
#include "presentation/providers/memes/meme_provider.h"

#include "core/utils/task.h"
#include "domain/use_cases/memes/get_meme_categories_use_case.h"
#include "domain/use_cases/memes/get_recent_memes_use_case.h"
#include "domain/use_cases/memes/get_trending_memes_use_case.h"
#include "domain/use_cases/memes/search_memes_use_case.h"
#include "domain/use_cases/memes/toggle_meme_favorite_use_case.h"
#include "presentation/providers/memes/meme_item_list_model.h"

#include <QPointer>

namespace vintorra {

namespace {

const QString kServiceUnavailable = QStringLiteral("SERVICE_UNAVAILABLE");

// Position of the first item with this id, or -1 when there is none.
qsizetype indexOf(const QList<ContentItem> &items, const QString &id) {
    for (qsizetype i = 0; i < items.size(); ++i)
        if (items.at(i).id == id) return i;
    return -1;
}

} // namespace

MemeProvider::MemeProvider(Dependencies dependencies, QObject *parent)
    : QObject(parent),
      m_search(dependencies.search),
      m_trending(dependencies.trending),
      m_categories(dependencies.categories),
      m_recent(dependencies.recent),
      m_toggleFavorite(dependencies.toggleFavorite),
      m_debounce(dependencies.clock.singleShotTimer(kSearchDebounce)),
      m_model(std::make_unique<MemeItemListModel>()) {
    connect(m_debounce.get(), &ClockTimer::timeout, this,
            [this] { spawn(loadFirstPage(m_pendingQuery), "MemeProvider.search"); });
}

MemeProvider::~MemeProvider() { m_debounce->stop(); }

void MemeProvider::dispose() {
    m_disposed = true;
    m_debounce->stop();
}

void MemeProvider::initialize(const QString &contentType) {
    if (m_disposed) return;
    // Set before the loads start, since they read it for their requests.
    m_contentType = contentType;
    spawn(loadTrendingNow(), "MemeProvider.loadTrending");
    spawn(loadCategories(), "MemeProvider.loadCategories");
    spawn(loadRecent(), "MemeProvider.loadRecent");
}

void MemeProvider::loadTrending() { spawn(loadTrendingNow(), "MemeProvider.loadTrending"); }

QCoro::Task<> MemeProvider::loadTrendingNow() {
    // A search still waiting for its pause would replace trending after the user cleared the field.
    m_debounce->stop();
    co_await loadFirstPage(QString());
}

void MemeProvider::search(const QString &text) {
    if (m_disposed) return;
    // Stopping first restarts the pause on each change: "c", "ca" and "cat" typed 100 ms apart
    // lead to one request, for "cat", 500 ms after the last. It also cancels a waiting search when
    // the text becomes blank.
    m_debounce->stop();
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        loadTrending();
        return;
    }
    m_pendingQuery = trimmed;
    m_debounce->start(kSearchDebounce);
}

QCoro::Task<> MemeProvider::loadFirstPage(QString query) {
    if (m_disposed) co_return;
    // Makes earlier requests stale. If "ca" runs as listing 4 and "cat" starts listing 5, the
    // answer for 4 fails the comparison below, whichever arrives first.
    const quint64 listing = ++m_listing;
    m_isLoading = true;
    m_isLoadingMore = false;  // a further page of the old listing is stale from now on
    m_error.reset();
    m_query = query;
    m_currentPage = 1;
    notifyListeners();

    QPointer<MemeProvider> self(this);
    std::optional<Result<MemePageResult>> result;
    if (query.isEmpty()) {
        auto answer = co_await m_trending.execute(m_contentType, 1);
        result.emplace(std::move(answer));
    } else {
        auto answer = co_await m_search.execute(m_contentType, query, 1);
        result.emplace(std::move(answer));
    }
    // A stale answer leaves the loading flag alone, because the newer listing now owns it.
    if (!self || m_disposed || listing != m_listing) co_return;

    if (result->isSuccess()) {
        m_currentPage = result->value().page;
        m_hasMore = result->value().hasMore;
        m_isAvailable = true;
        setItems(result->value().items);
    } else {
        // The previous items stay in place when a first page fails.
        handleError(result->error());
    }
    m_isLoading = false;
    notifyListeners();
}

void MemeProvider::loadMore() { spawn(loadMoreNow(), "MemeProvider.loadMore"); }

QCoro::Task<> MemeProvider::loadMoreNow() {
    // While a first page is on its way the next page number would belong to the old listing.
    if (m_disposed || m_isLoadingMore || m_isLoading || !m_hasMore) co_return;
    const quint64 listing = m_listing;
    // Query and page are fixed before the wait, so the request matches the listing number captured
    // with them.
    const QString query = m_query;
    // The stored page number moves on only after success, so a failed attempt is repeated with the
    // same page.
    const int page = m_currentPage + 1;
    m_isLoadingMore = true;
    notifyListeners();

    QPointer<MemeProvider> self(this);
    std::optional<Result<MemePageResult>> result;
    if (query.isEmpty()) {
        auto answer = co_await m_trending.execute(m_contentType, page);
        result.emplace(std::move(answer));
    } else {
        auto answer = co_await m_search.execute(m_contentType, query, page);
        result.emplace(std::move(answer));
    }
    if (!self || m_disposed || listing != m_listing) co_return;

    if (result->isSuccess()) {
        QList<ContentItem> items = m_items;
        for (const ContentItem &item : result->value().items)
            if (indexOf(items, item.id) < 0) items.append(item);
        m_currentPage = result->value().page;
        m_hasMore = result->value().hasMore;
        setItems(std::move(items));
    }
    m_isLoadingMore = false;
    notifyListeners();
}

void MemeProvider::toggleFavorite(const QString &itemId) {
    if (const std::optional<ContentItem> found = item(itemId)) toggleFavorite(*found);
}

void MemeProvider::toggleFavorite(const ContentItem &item) {
    spawn(toggleFavoriteNow(item), "MemeProvider.toggleFavorite");
}

// The item is a copy because the list it came from is replaced before the service answers.
QCoro::Task<> MemeProvider::toggleFavoriteNow(ContentItem item) {
    // One request per item at a time: a second tap during the wait is ignored, so two answers
    // cannot compete over the same mark.
    if (m_disposed || m_pendingFavoriteIds.contains(item.id)) co_return;
    m_pendingFavoriteIds.insert(item.id);
    if (const qsizetype at = indexOf(m_items, item.id); at >= 0) {
        QList<ContentItem> items = m_items;
        // Shows the flipped mark before the service answers. An item outside the current listing
        // skips this step, but its request is still sent.
        items[at] = items.at(at).copyWith(!item.isFavorite);
        setItems(std::move(items));
        notifyListeners();
    }

    QPointer<MemeProvider> self(this);
    const Result<bool> result = co_await m_toggleFavorite.execute(item.id);
    if (!self) co_return;
    // Released on success and failure alike, otherwise the item could never be toggled again.
    m_pendingFavoriteIds.remove(item.id);
    if (m_disposed) co_return;
    // Looked up again: the listing may have changed meanwhile.
    if (const qsizetype at = indexOf(m_items, item.id); at >= 0) {
        QList<ContentItem> items = m_items;
        // On success the service's own value wins, even if it differs from the guess; on failure
        // the mark from before the tap returns.
        items[at] = items.at(at).copyWith(result.isSuccess() ? result.value() : item.isFavorite);
        setItems(std::move(items));
        notifyListeners();
    }
}

QCoro::Task<> MemeProvider::loadCategories() {
    QPointer<MemeProvider> self(this);
    const auto result = co_await m_categories.execute(m_contentType);
    if (self && result.isSuccess()) notifyListeners();
}

QCoro::Task<> MemeProvider::loadRecent() {
    QPointer<MemeProvider> self(this);
    const auto result = co_await m_recent.execute(m_contentType);
    if (self && result.isSuccess()) notifyListeners();
}

void MemeProvider::handleError(const ApiException &error) {
    // Both the kind and the code must match; any other failure becomes an error text.
    // Unavailability sets no error text, and the next first page that succeeds makes the tab
    // available again.
    if (error.kindName() == QLatin1StringView("ServerException") && error.code() == kServiceUnavailable) {
        m_isAvailable = false;
        m_error.reset();
        return;
    }
    m_error = error.message();
}

std::optional<ContentItem> MemeProvider::item(const QString &itemId) const {
    const qsizetype at = indexOf(m_items, itemId);
    if (at < 0) return std::nullopt;
    return m_items.at(at);
}

// The one place where the list changes, which keeps lookups and the model in step. Callers tell
// `changed` themselves, after their other fields are set.
void MemeProvider::setItems(QList<ContentItem> items) {
    m_items = std::move(items);
    m_model->setItems(m_items);
}

void MemeProvider::notifyListeners() {
    // Once disposed, no further change is told, even if a coroutine finishes later.
    if (!m_disposed) Q_EMIT changed();
}

} // namespace vintorra
