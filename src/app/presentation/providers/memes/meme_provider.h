#pragma once

#include "core/utils/clock.h"
#include "domain/entities/meme_attachment.h"

#include <QObject>
#include <QSet>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace vintorra {

class GetMemeCategoriesUseCase;
class GetRecentMemesUseCase;
class GetTrendingMemesUseCase;
class MemeItemListModel;
class SearchMemesUseCase;
class ToggleMemeFavoriteUseCase;
class ApiException;

// The state of one tab of the media picker (GIFs or stickers): the trending listing, a search
// 500 ms after the last keystroke, further pages, and favourite marks toggled at once and put back
// when the service refuses. An answer that arrives after a newer listing was asked for (a search
// overtaken by more typing, a trending load overtaken by a search, a further page of a listing
// that was replaced) is dropped, so what the tab shows always belongs to the last request. When
// the service says its meme service is unavailable, `isAvailable` turns false and the picker offers
// emoji alone. After `dispose` nothing changes and nothing is told any more.
class MemeProvider : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the media picker")
    Q_PROPERTY(vintorra::MemeItemListModel *items READ itemsModel CONSTANT)
    Q_PROPERTY(QString contentType READ contentType NOTIFY changed)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(bool isLoadingMore READ isLoadingMore NOTIFY changed)
    Q_PROPERTY(QString error READ errorText NOTIFY changed)
    Q_PROPERTY(int currentPage READ currentPage NOTIFY changed)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY changed)
    Q_PROPERTY(QString query READ query NOTIFY changed)
    Q_PROPERTY(bool isAvailable READ isAvailable NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)

public:
    static constexpr Millis kSearchDebounce = 500ms;

    struct Dependencies {
        SearchMemesUseCase &search;
        GetTrendingMemesUseCase &trending;
        GetMemeCategoriesUseCase &categories;
        GetRecentMemesUseCase &recent;
        ToggleMemeFavoriteUseCase &toggleFavorite;
        Clock &clock;
    };
    explicit MemeProvider(Dependencies dependencies, QObject *parent = nullptr);
    ~MemeProvider() override;

    // First opening of the tab: the section ("gifs" or "stickers") and its trending items; the
    // categories and recent items are asked for too (nothing shows them yet).
    Q_INVOKABLE void initialize(const QString &contentType);
    Q_INVOKABLE void loadTrending();
    // Every change of the search text: a blank text shows trending at once, any other text is
    // searched 500 ms after the last change.
    Q_INVOKABLE void search(const QString &text);
    Q_INVOKABLE void loadMore();
    Q_INVOKABLE void toggleFavorite(const QString &itemId);
    void toggleFavorite(const ContentItem &item);
    void dispose();

    // The awaitable forms the invokables start (tests await them).
    QCoro::Task<> loadTrendingNow();
    QCoro::Task<> loadMoreNow();
    QCoro::Task<> toggleFavoriteNow(ContentItem item);

    std::optional<ContentItem> item(const QString &itemId) const;
    const QList<ContentItem> &itemList() const { return m_items; }
    MemeItemListModel *itemsModel() const { return m_model.get(); }
    QString contentType() const { return m_contentType; }
    bool isLoading() const { return m_isLoading; }
    bool isLoadingMore() const { return m_isLoadingMore; }
    const std::optional<QString> &error() const { return m_error; }
    QString errorText() const { return m_error.value_or(QString()); }
    int currentPage() const { return m_currentPage; }
    bool hasMore() const { return m_hasMore; }
    QString query() const { return m_query; }
    bool isAvailable() const { return m_isAvailable; }
    int count() const { return static_cast<int>(m_items.size()); }
    bool isDisposed() const { return m_disposed; }

Q_SIGNALS:
    void changed();

private:
    // A first page of the listing: trending when `query` is empty, else a search.
    QCoro::Task<> loadFirstPage(QString query);
    QCoro::Task<> loadCategories();
    QCoro::Task<> loadRecent();
    void handleError(const ApiException &error);
    void setItems(QList<ContentItem> items);
    void notifyListeners();

    SearchMemesUseCase &m_search;
    GetTrendingMemesUseCase &m_trending;
    GetMemeCategoriesUseCase &m_categories;
    GetRecentMemesUseCase &m_recent;
    ToggleMemeFavoriteUseCase &m_toggleFavorite;
    std::unique_ptr<ClockTimer> m_debounce;
    std::unique_ptr<MemeItemListModel> m_model;

    QString m_contentType;
    QList<ContentItem> m_items;
    bool m_isLoading = false;
    bool m_isLoadingMore = false;
    std::optional<QString> m_error;
    int m_currentPage = 1;
    bool m_hasMore = false;
    QString m_query;
    QString m_pendingQuery;  // what the debounce will search
    bool m_isAvailable = true;
    QSet<QString> m_pendingFavoriteIds;
    bool m_disposed = false;
    // Bumped by every new first page: answers carrying an older number are stale.
    quint64 m_listing = 0;
};

} // namespace vintorra
