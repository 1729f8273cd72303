#pragma once

#include <QAbstractListModel>
#include <QStringList>
#include <qqmlintegration.h>

namespace vintorra {

// The time-zone sheet's list: the fixed list, filtered by a search text (lower-case substring,
// the list's own order kept).
class TimezoneListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY searchChanged)

public:
    enum Role { NameRole = Qt::UserRole + 1 };
    explicit TimezoneListModel(QObject *parent = nullptr);

    static QStringList filter(const QString &search);
    // The zone on a row; empty outside the list.
    Q_INVOKABLE QString nameAt(int row) const { return row >= 0 && row < m_rows.size() ? m_rows[row] : QString(); }

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override { return {{NameRole, "name"}}; }

    const QString &search() const { return m_search; }
    void setSearch(const QString &search);

Q_SIGNALS:
    void searchChanged();

private:
    QString m_search;
    QStringList m_rows;
};

} // namespace vintorra
