#pragma once

#include "presentation/providers/search/search_ui_provider.h"

#include <QPointer>
#include <QSortFilterProxyModel>
#include <QtQml/qqmlregistration.h>

namespace vintorra {

// A section of the conversations panel while the global search has a query: the rows the query
// matches (by name or by message hits) first, in the search's ranking, then the others in their own
// order, each row telling whether it matched and its hit badge ("S 3"). Without a query, or when
// nothing matches, the rows stay as the list holds them. Re-ranking moves rows in place: the
// delegates stay, only what they show changes.
class SearchRankedRowsModel : public QSortFilterProxyModel {
    Q_OBJECT
    QML_ELEMENT
    // A list model with a "conversationId" role (the panel's chats or direct chats).
    Q_PROPERTY(QAbstractItemModel *rows READ rows WRITE setRows NOTIFY rowsChanged)
    // None leaves the rows as they are.
    Q_PROPERTY(vintorra::SearchUiProvider *search READ search WRITE setSearch NOTIFY searchChanged)

public:
    enum Role {
        SearchMatchedRole = Qt::UserRole + 200,
        SearchBadgeRole,
    };
    Q_ENUM(Role)

    explicit SearchRankedRowsModel(QObject *parent = nullptr);

    QAbstractItemModel *rows() const { return sourceModel(); }
    void setRows(QAbstractItemModel *rows);
    SearchUiProvider *search() const { return m_search; }
    void setSearch(SearchUiProvider *search);

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void rowsChanged();
    void searchChanged();

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    // Takes the search's current ranking, orders the rows by it and tells every row its marks.
    void followSearch();
    QString idOf(const QModelIndex &sourceIndex) const;

    QPointer<SearchUiProvider> m_search;
    QMetaObject::Connection m_searchConnection;
    int m_idRole = -1;
    // Each matched id's place in the ranking; empty while no query is active.
    QHash<QString, int> m_rank;
};

} // namespace vintorra
