#pragma once

#include "presentation/utils/keyed_list_model.h"

#include <QByteArray>
#include <QList>
#include <QVariantMap>

namespace vintorra {

// One row of a small view list: a key and its values by role name.
struct VariantRow {
    QString id;
    QVariantMap values;

    const QString &key() const { return id; }
    bool operator==(const VariantRow &other) const { return id == other.id && values == other.values; }
};

// A keyed list of rows whose roles are the names given at construction. The owner computes the
// rows and hands the whole list to `setRows`; the views get the row-level difference (inserts,
// removals, moves and the changed roles of kept rows). Made for the short lists of the tag and
// member views (tags, permission switches, candidates), whose rows are cheap to compute again.
class VariantRowsModel : public KeyedListModel<VariantRow> {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    VariantRowsModel(QList<QByteArray> roles, QObject *parent = nullptr)
        : KeyedListModel<VariantRow>(parent), m_roles(std::move(roles)) {
        connect(this, &QAbstractItemModel::rowsInserted, this, &VariantRowsModel::countChanged);
        connect(this, &QAbstractItemModel::rowsRemoved, this, &VariantRowsModel::countChanged);
        connect(this, &QAbstractItemModel::modelReset, this, &VariantRowsModel::countChanged);
    }

    int count() const { return rowCount(); }
    void setRows(QList<VariantRow> rows) { applyRows(std::move(rows)); }
    // The value of `role` in the row of `key`, or an invalid value.
    QVariant valueOf(const QString &key, const QByteArray &role) const {
        const qsizetype at = rowOf(key);
        return at < 0 ? QVariant() : rows().at(at).values.value(QString::fromLatin1(role));
    }

    QVariant data(const QModelIndex &index, int role) const override {
        const VariantRow *row = rowAt(index);
        const int at = role - Qt::UserRole - 1;
        if (!row || at < 0 || at >= m_roles.size()) return {};
        return row->values.value(QString::fromLatin1(m_roles.at(at)));
    }
    QHash<int, QByteArray> roleNames() const override {
        QHash<int, QByteArray> names;
        for (int i = 0; i < m_roles.size(); ++i) names.insert(Qt::UserRole + 1 + i, m_roles.at(i));
        return names;
    }

Q_SIGNALS:
    void countChanged();

protected:
    QList<int> changedRoles(const VariantRow &before, const VariantRow &after) const override {
        QList<int> changed;
        for (int i = 0; i < m_roles.size(); ++i) {
            const QString name = QString::fromLatin1(m_roles.at(i));
            if (before.values.value(name) != after.values.value(name)) changed.append(Qt::UserRole + 1 + i);
        }
        return changed;
    }

private:
    QList<QByteArray> m_roles;
};

} // namespace vintorra
