#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QList>

#include <optional>
#include <type_traits>
#include <utility>

namespace vintorra {

// A list model over rows that carry a key (`row.key()`) and compare with ==. `applyRows` moves the
// model to a new list with row-level signals: rows whose key is gone are removed, new keys are
// inserted where they stand, and rows whose content changed get dataChanged for that row alone.
// Only a change of the order of the kept rows falls back to a reset.
template <typename Row>
class KeyedListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : static_cast<int>(m_rows.size()); }
    const QList<Row> &rows() const { return m_rows; }

protected:
    const Row *rowAt(const QModelIndex &index) const {
        if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size()) return nullptr;
        return &m_rows.at(index.row());
    }

    void applyRows(QList<Row> next) {
        using Key = std::decay_t<decltype(std::declval<const Row &>().key())>;
        QHash<Key, qsizetype> nextIndex;
        nextIndex.reserve(next.size());
        for (qsizetype i = 0; i < next.size(); ++i) nextIndex.insert(next.at(i).key(), i);

        // 1. Remove rows whose key is gone, bottom up, in runs.
        for (qsizetype i = m_rows.size() - 1; i >= 0;) {
            if (nextIndex.contains(m_rows.at(i).key())) {
                --i;
                continue;
            }
            qsizetype first = i;
            while (first > 0 && !nextIndex.contains(m_rows.at(first - 1).key())) --first;
            beginRemoveRows({}, static_cast<int>(first), static_cast<int>(i));
            m_rows.remove(first, i - first + 1);
            endRemoveRows();
            i = first - 1;
        }

        // 2. The kept rows must be in the new order; otherwise start over.
        qsizetype last = -1;
        for (const Row &row : std::as_const(m_rows)) {
            const qsizetype at = nextIndex.value(row.key());
            if (at < last) {
                beginResetModel();
                m_rows = std::move(next);
                endResetModel();
                return;
            }
            last = at;
        }

        // 3. Insert new keys where they stand, in runs; then report changed rows.
        for (qsizetype i = 0; i < next.size();) {
            if (i < m_rows.size() && m_rows.at(i).key() == next.at(i).key()) {
                if (!(m_rows.at(i) == next.at(i))) {
                    m_rows[i] = next.at(i);
                    const QModelIndex at = index(static_cast<int>(i));
                    Q_EMIT dataChanged(at, at);
                }
                ++i;
                continue;
            }
            qsizetype end = i;
            const auto keptKey = i < m_rows.size() ? std::optional(m_rows.at(i).key()) : std::nullopt;
            while (end < next.size() && (!keptKey || next.at(end).key() != *keptKey)) ++end;
            beginInsertRows({}, static_cast<int>(i), static_cast<int>(end - 1));
            for (qsizetype k = i; k < end; ++k) m_rows.insert(k, next.at(k));
            endInsertRows();
            i = end;
        }
    }

private:
    QList<Row> m_rows;
};

} // namespace vintorra
