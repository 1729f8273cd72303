#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QSet>

#include <algorithm>
#include <functional>
#include <type_traits>
#include <utility>

namespace vintorra {

// The base of the list models that views show: rows that carry a key (`row.key()`, unique in the
// list) and compare with ==. Every change reaches the views as row-level signals — inserts, removals,
// moves and `dataChanged` naming the roles that changed — never as a reset, so a view keeps its
// delegates, its scroll position and its current item.
//
// What a subclass provides: `data`/`roleNames` over `rowAt`, and `changedRoles` (which roles differ
// between two versions of a row; the default names none, which tells views "every role").
//
// Ways to change the rows:
// - `applyRows(next)`: the whole list moves to `next` (the diff: removals, moves of the kept rows
//   into the new order, inserts, changed rows). Linear in the two lists, plus one row shift per row
//   that moved. A key repeated in `next` is kept once, at its first place.
// - `upsertRow`, `replaceRow`, `insertRows`, `removeRowsAt`: one change whose place is known, in
//   constant time at either end, elsewhere plus the shift of the shorter side; what a holder's
//   row-level signal maps to.
// - Paging: `setPager` tells `canFetchMore`/`fetchMore` (which a ListView calls as its end comes into
//   view) whether more rows exist and how to ask for them; one ask is in flight at a time, ended by
//   `addPage` or `pageFailed`. `addPage` adds rows at either edge, `trimTo` keeps a bounded window by
//   dropping rows from the far edge.
template <typename Row>
class KeyedListModel : public QAbstractListModel {
public:
    using Key = std::decay_t<decltype(std::declval<const Row &>().key())>;
    enum class Edge { Front, Back };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
    }
    const QList<Row> &rows() const { return m_rows; }

    // The row that holds `key`, or -1.
    qsizetype rowOf(const Key &key) const {
        if (!m_indexValid) {
            m_index.clear();
            m_index.reserve(m_rows.size());
            m_origin = 0;
            for (qsizetype i = 0; i < m_rows.size(); ++i) m_index.insert(m_rows.at(i).key(), i);
            m_indexValid = true;
        }
        const auto it = m_index.constFind(key);
        return it == m_index.cend() ? -1 : *it - m_origin;
    }

    // Who pages rows in: whether rows exist beyond the loaded ones, and how to start loading them.
    struct Pager {
        std::function<bool()> hasMore;
        std::function<void()> requestMore;
    };
    void setPager(Pager pager) {
        m_pager = std::move(pager);
        m_fetching = false;
    }
    bool isFetching() const { return m_fetching; }

    bool canFetchMore(const QModelIndex &parent) const override {
        return !parent.isValid() && !m_fetching && m_pager.hasMore && m_pager.hasMore();
    }
    void fetchMore(const QModelIndex &parent) override {
        if (!canFetchMore(parent) || !m_pager.requestMore) return;
        m_fetching = true;
        m_pager.requestMore();
    }

protected:
    const Row *rowAt(const QModelIndex &index) const {
        if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size()) return nullptr;
        return &m_rows.at(index.row());
    }

    virtual QList<int> changedRoles(const Row &before, const Row &after) const {
        Q_UNUSED(before);
        Q_UNUSED(after);
        return {};
    }

    void applyRows(QList<Row> next) {
        QHash<Key, qsizetype> nextIndex;
        nextIndex.reserve(next.size());
        QList<Row> target;
        target.reserve(next.size());
        for (Row &row : next) {
            if (nextIndex.contains(row.key())) continue;
            nextIndex.insert(row.key(), target.size());
            target.append(std::move(row));
        }

        removeGoneRows(nextIndex);
        moveKeptRowsIntoOrder(nextIndex);
        insertAndUpdate(target);
    }

    // A new key is appended; a known key has its row replaced in place.
    void upsertRow(Row row) {
        const qsizetype at = rowOf(row.key());
        if (at >= 0) {
            replaceRow(at, std::move(row));
            return;
        }
        QList<Row> one;
        one.append(std::move(row));
        insertRows(m_rows.size(), std::move(one));
    }

    // `row` has the key of the row it replaces.
    void replaceRow(qsizetype at, Row row) {
        Q_ASSERT(at >= 0 && at < m_rows.size() && m_rows.at(at).key() == row.key());
        if (m_rows.at(at) == row) return;
        const QList<int> roles = changedRoles(m_rows.at(at), row);
        m_rows[at] = std::move(row);
        const QModelIndex changed = index(static_cast<int>(at));
        Q_EMIT dataChanged(changed, changed, roles);
    }

    // Rows whose key is already listed are left out.
    void insertRows(qsizetype at, QList<Row> rows) {
        QList<Row> fresh = withoutKnownKeys(std::move(rows));
        if (fresh.isEmpty()) return;
        at = std::clamp<qsizetype>(at, 0, m_rows.size());
        beginInsertRows({}, static_cast<int>(at), static_cast<int>(at + fresh.size() - 1));
        if (m_indexValid) {
            // The rows on the shorter side of `at` move in the index; at either end that is none, so
            // a list that grows at its top (a chat) or its bottom (older pages) stays constant time.
            const qsizetype added = fresh.size();
            if (at <= m_rows.size() - at) {
                shiftStoredPositions(0, at, -added);
                m_origin -= added;
            } else {
                shiftStoredPositions(at, m_rows.size(), added);
            }
            for (qsizetype i = 0; i < added; ++i) m_index.insert(fresh.at(i).key(), at + i + m_origin);
        }
        m_rows.insert(at, fresh.size(), Row{});
        std::move(fresh.begin(), fresh.end(), m_rows.begin() + at);
        endInsertRows();
    }

    void removeRowsAt(qsizetype first, qsizetype count) {
        first = std::clamp<qsizetype>(first, 0, m_rows.size());
        count = std::min(count, m_rows.size() - first);
        if (count <= 0) return;
        beginRemoveRows({}, static_cast<int>(first), static_cast<int>(first + count - 1));
        if (m_indexValid) {
            // As for inserts: the removed keys go, and the shorter side moves. A window trimmed at
            // either end (a chat at its row limit) keeps its index instead of rebuilding it.
            for (qsizetype i = first; i < first + count; ++i) m_index.remove(m_rows.at(i).key());
            const qsizetype after = m_rows.size() - first - count;
            if (first <= after) {
                shiftStoredPositions(0, first, count);
                m_origin += count;
            } else {
                shiftStoredPositions(first + count, m_rows.size(), -count);
            }
        }
        m_rows.remove(first, count);
        endRemoveRows();
    }

    // A page that arrived: its rows join at `edge` (keys already shown are left out), and the ask
    // in flight is over.
    void addPage(QList<Row> rows, Edge edge) {
        m_fetching = false;
        insertRows(edge == Edge::Front ? 0 : m_rows.size(), std::move(rows));
    }
    // The ask in flight failed; a view may ask again.
    void pageFailed() { m_fetching = false; }

    // Keeps at most `limit` rows, dropping them from `from`.
    void trimTo(qsizetype limit, Edge from) {
        const qsizetype excess = m_rows.size() - std::max<qsizetype>(limit, 0);
        if (excess <= 0) return;
        removeRowsAt(from == Edge::Front ? 0 : m_rows.size() - excess, excess);
    }

private:
    // The stored positions of rows [from, to) move by `delta` (rows as they stand before the change).
    void shiftStoredPositions(qsizetype from, qsizetype to, qsizetype delta) {
        for (qsizetype i = from; i < to; ++i) m_index[m_rows.at(i).key()] += delta;
    }

    QList<Row> withoutKnownKeys(QList<Row> rows) const {
        QList<Row> out;
        out.reserve(rows.size());
        QSet<Key> seen;
        for (Row &row : rows) {
            if (rowOf(row.key()) >= 0 || seen.contains(row.key())) continue;
            seen.insert(row.key());
            out.append(std::move(row));
        }
        return out;
    }

    // Rows whose key is gone, bottom up, in runs.
    void removeGoneRows(const QHash<Key, qsizetype> &nextIndex) {
        for (qsizetype i = m_rows.size() - 1; i >= 0;) {
            if (nextIndex.contains(m_rows.at(i).key())) {
                --i;
                continue;
            }
            qsizetype first = i;
            while (first > 0 && !nextIndex.contains(m_rows.at(first - 1).key())) --first;
            beginRemoveRows({}, static_cast<int>(first), static_cast<int>(i));
            m_rows.remove(first, i - first + 1);
            m_indexValid = false;
            endRemoveRows();
            i = first - 1;
        }
    }

    // Every remaining row is in `nextIndex`. The rows of the longest run already in the new order
    // stay; each other row moves, in the order of its new place, to just after the kept row that
    // precedes it in the new order. Rows placed so far always stay in the new order among
    // themselves, so each moved row lands for good, and only the rows out of order move.
    void moveKeptRowsIntoOrder(const QHash<Key, qsizetype> &nextIndex) {
        const qsizetype n = m_rows.size();
        if (n < 2) return;
        QList<qsizetype> wanted(n);
        for (qsizetype i = 0; i < n; ++i) wanted[i] = nextIndex.value(m_rows.at(i).key());
        if (std::is_sorted(wanted.cbegin(), wanted.cend())) return;

        // Longest increasing subsequence of `wanted` (patience sorting with back links).
        QList<qsizetype> tails;        // tails[k]: position ending the best run of length k + 1
        QList<qsizetype> previous(n, -1);
        for (qsizetype i = 0; i < n; ++i) {
            auto it = std::lower_bound(tails.begin(), tails.end(), wanted.at(i),
                                       [&wanted](qsizetype position, qsizetype value) { return wanted.at(position) < value; });
            if (it != tails.begin()) previous[i] = *(it - 1);
            if (it == tails.end()) tails.append(i);
            else *it = i;
        }
        QList<bool> stays(n, false);
        for (qsizetype i = tails.isEmpty() ? -1 : tails.last(); i >= 0; i = previous.at(i)) stays[i] = true;

        // The kept keys in their new order, and the ones that move, by new place.
        QList<Key> byNewPlace(n);
        for (qsizetype i = 0; i < n; ++i) byNewPlace[i] = m_rows.at(i).key();
        std::sort(byNewPlace.begin(), byNewPlace.end(),
                  [&nextIndex](const Key &a, const Key &b) { return nextIndex.value(a) < nextIndex.value(b); });
        m_indexValid = false;
        QList<Key> current(n);
        for (qsizetype i = 0; i < n; ++i) current[i] = m_rows.at(i).key();
        QSet<Key> moving;
        for (qsizetype i = 0; i < n; ++i)
            if (!stays.at(i)) moving.insert(current.at(i));

        for (qsizetype rank = 0; rank < n; ++rank) {
            const Key &key = byNewPlace.at(rank);
            if (!moving.contains(key)) continue;
            const qsizetype from = current.indexOf(key);
            const qsizetype before = rank == 0 ? 0 : current.indexOf(byNewPlace.at(rank - 1)) + 1;
            if (before == from || before == from + 1) continue;
            beginMoveRows({}, static_cast<int>(from), static_cast<int>(from), {}, static_cast<int>(before));
            const qsizetype to = before > from ? before - 1 : before;
            m_rows.move(from, to);
            current.move(from, to);
            endMoveRows();
        }
    }

    // The kept rows are in the new order: insert the new keys where they stand, in runs, and
    // report the kept rows whose content changed.
    void insertAndUpdate(QList<Row> &target) {
        qsizetype changedFirst = -1;
        QList<int> changedRolesOfRun;
        auto flushChanged = [&](qsizetype end) {
            if (changedFirst < 0) return;
            Q_EMIT dataChanged(index(static_cast<int>(changedFirst)), index(static_cast<int>(end - 1)), changedRolesOfRun);
            changedFirst = -1;
        };
        for (qsizetype i = 0; i < target.size();) {
            if (i < m_rows.size() && m_rows.at(i).key() == target.at(i).key()) {
                if (!(m_rows.at(i) == target.at(i))) {
                    QList<int> roles = changedRoles(m_rows.at(i), target.at(i));
                    if (changedFirst >= 0 && roles != changedRolesOfRun) flushChanged(i);
                    if (changedFirst < 0) {
                        changedFirst = i;
                        changedRolesOfRun = std::move(roles);
                    }
                    m_rows[i] = std::move(target[i]);
                } else {
                    flushChanged(i);
                }
                ++i;
                continue;
            }
            flushChanged(i);
            const bool kept = i < m_rows.size();
            qsizetype end = i;
            while (end < target.size() && (!kept || target.at(end).key() != m_rows.at(i).key())) ++end;
            beginInsertRows({}, static_cast<int>(i), static_cast<int>(end - 1));
            m_rows.insert(i, end - i, Row{});
            std::move(target.begin() + i, target.begin() + end, m_rows.begin() + i);
            m_indexValid = false;
            endInsertRows();
            i = end;
        }
        flushChanged(target.size());
    }

    QList<Row> m_rows;
    mutable QHash<Key, qsizetype> m_index;
    mutable bool m_indexValid = true;
    // Stored positions are row + m_origin, so a change near the front moves the origin rather than
    // every stored position after it (see insertRows, removeRowsAt).
    mutable qsizetype m_origin = 0;
    Pager m_pager;
    bool m_fetching = false;
};

} // namespace vintorra
