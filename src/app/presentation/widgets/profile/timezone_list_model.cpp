/*
 * Keeps the rows that match the current search and serves them to a list view. Every new search
 * filters the full zone list again, not the rows left by the last one, so shortening the text
 * brings zones back.
 */
#include "presentation/widgets/profile/timezone_list_model.h"

#include "domain/use_cases/users/iana_timezones.h"

namespace vintorra {

TimezoneListModel::TimezoneListModel(QObject *parent) : QAbstractListModel(parent), m_rows(IanaTimezones::all()) {}

QStringList TimezoneListModel::filter(const QString &search) {
    // Both sides are lowered, so "MOS" finds "Europe/Moscow".
    const QString needle = search.toLower();
    if (needle.isEmpty()) return IanaTimezones::all();
    QStringList out;
    for (const QString &zone : IanaTimezones::all())
        if (zone.toLower().contains(needle)) out.append(zone);
    return out;
}

QVariant TimezoneListModel::data(const QModelIndex &index, int role) const {
    // Any role but NameRole gets an empty value, the display role included.
    if (!index.isValid() || index.row() >= m_rows.size() || role != NameRole) return {};
    return m_rows[index.row()];
}

void TimezoneListModel::setSearch(const QString &search) {
    // Setting the same text again causes no reset, so the view keeps its scroll position.
    if (search == m_search) return;
    m_search = search;
    // A new search replaces the whole list; a reset is the honest signal for that.
    beginResetModel();
    m_rows = filter(search);
    endResetModel();
    Q_EMIT searchChanged();
}

} // namespace vintorra
