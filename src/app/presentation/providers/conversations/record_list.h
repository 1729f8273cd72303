#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <functional>

namespace vintorra {

// A list of records with an id each (`record.id`), in list order, with a lookup by id that is rebuilt
// lazily after a change of the list's shape. A repeated id finds its first entry. Records are
// replaced whole, never edited in place, so a reader that copied one keeps a consistent value.
template <typename Record>
class RecordList {
public:
    RecordList() = default;
    explicit RecordList(QList<Record> records) : m_items(std::move(records)) {}

    const QList<Record> &items() const { return m_items; }
    qsizetype size() const { return m_items.size(); }
    bool isEmpty() const { return m_items.isEmpty(); }
    const Record &at(qsizetype i) const { return m_items.at(i); }
    const Record &first() const { return m_items.first(); }

    // The row of the first entry with this id, or -1.
    qsizetype indexOf(const QString &id) const {
        if (!m_indexValid) {
            m_index.clear();
            m_index.reserve(m_items.size());
            for (qsizetype i = 0; i < m_items.size(); ++i)
                if (!m_index.contains(m_items.at(i).id)) m_index.insert(m_items.at(i).id, i);
            m_indexValid = true;
        }
        return m_index.value(id, -1);
    }
    bool contains(const QString &id) const { return indexOf(id) >= 0; }

    void assign(QList<Record> records) {
        m_items = std::move(records);
        m_indexValid = false;
    }
    // Same id, new value.
    void replace(qsizetype i, Record record) { m_items[i] = std::move(record); }
    void append(Record record) {
        if (m_indexValid && !m_index.contains(record.id)) m_index.insert(record.id, m_items.size());
        m_items.append(std::move(record));
    }
    // Removes every entry the predicate names; answers how many went.
    qsizetype removeIf(const std::function<bool(const Record &)> &gone) {
        const qsizetype removed = m_items.removeIf(gone);
        if (removed > 0) m_indexValid = false;
        return removed;
    }
    void clear() { assign({}); }

private:
    QList<Record> m_items;
    mutable QHash<QString, qsizetype> m_index;
    mutable bool m_indexValid = false;
};

} // namespace vintorra
