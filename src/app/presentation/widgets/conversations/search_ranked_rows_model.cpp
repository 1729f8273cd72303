/*
 * Orders a source list through a map from conversation id to rank and answers two extra roles from
 * that same map. A new source, a new search or the search's sidebarChanged signal leads to
 * followSearch, which rebuilds the map, sorts again only if it differs and then announces the two
 * roles. lessThan and data only read the map, so it has to be up to date before either the sort or
 * the signal.
 */
#include "presentation/widgets/conversations/search_ranked_rows_model.h"

#include "presentation/providers/search/search_ui_provider.h"
#include "presentation/utils/conversation_panel_rules.h"

namespace vintorra {

SearchRankedRowsModel::SearchRankedRowsModel(QObject *parent) : QSortFilterProxyModel(parent) {
    setDynamicSortFilter(true);
    // The proxy needs a sort column before it consults lessThan at all; until one is set it keeps
    // the source order.
    sort(0);
}

void SearchRankedRowsModel::setRows(QAbstractItemModel *rows) {
    if (rows == sourceModel()) return;
    setSourceModel(rows);
    // The role is found by its name, so the source may number its roles freely. At -1 idOf answers
    // with an empty id.
    m_idRole = rows ? rows->roleNames().key(QByteArrayLiteral("conversationId"), -1) : -1;
    followSearch();
    Q_EMIT rowsChanged();
}

void SearchRankedRowsModel::setSearch(SearchUiProvider *search) {
    if (search == m_search) return;
    disconnect(m_searchConnection);
    m_search = search;
    if (search) m_searchConnection = connect(search, &SearchUiProvider::sidebarChanged, this, &SearchRankedRowsModel::followSearch);
    followSearch();
    Q_EMIT searchChanged();
}

QString SearchRankedRowsModel::idOf(const QModelIndex &sourceIndex) const {
    return m_idRole < 0 ? QString() : sourceIndex.data(m_idRole).toString();
}

void SearchRankedRowsModel::followSearch() {
    QHash<QString, int> rank;
    if (m_search && !m_search->normalizedQuery().isEmpty()) {
        const QStringList &ranked = m_search->rankedConversationIds();
        for (int i = 0; i < ranked.size(); ++i) rank.insert(ranked.at(i), i);
    }
    // Every keystroke tells the search's matches; the rows move only when the ranking did.
    if (rank != m_rank) {
        m_rank = std::move(rank);
        // Sorting again with the same column is a no-op while sorting is dynamic; switching it off
        // and on sorts once more, as a sort of the rows in place (never a reset).
        setDynamicSortFilter(false);
        sort(0);
        setDynamicSortFilter(true);
    }
    // The marks are announced even when the order stayed, because a badge's hit count can change
    // while the ranks do not.
    if (const int count = rowCount(); count > 0) Q_EMIT dataChanged(index(0, 0), index(count - 1, 0), {SearchMatchedRole, SearchBadgeRole});
}

bool SearchRankedRowsModel::lessThan(const QModelIndex &left, const QModelIndex &right) const {
    if (!m_rank.isEmpty()) {
        const int l = m_rank.value(idOf(left), -1);
        const int r = m_rank.value(idOf(right), -1);
        // With the ranking [b, d], the rows a, b, c, d come out as b, d, a, c: ranked rows go by
        // rank and before unranked ones, and two unranked rows fall through to their source order.
        if (l >= 0 || r >= 0) {
            if (l < 0 || r < 0) return l >= 0;
            return l < r;
        }
    }
    return left.row() < right.row();
}

QVariant SearchRankedRowsModel::data(const QModelIndex &index, int role) const {
    if (role != SearchMatchedRole && role != SearchBadgeRole) return QSortFilterProxyModel::data(index, role);
    if (!index.isValid()) return {};
    const QString id = idOf(mapToSource(index));
    if (role == SearchMatchedRole) return m_rank.contains(id);
    return m_search && m_rank.contains(id) ? conversationpanel::searchBadgeText(m_search->messageHitCountForConversation(id)) : QString();
}

QHash<int, QByteArray> SearchRankedRowsModel::roleNames() const {
    QHash<int, QByteArray> names = QSortFilterProxyModel::roleNames();
    names.insert(SearchMatchedRole, "searchMatched");
    names.insert(SearchBadgeRole, "searchBadge");
    return names;
}

} // namespace vintorra
