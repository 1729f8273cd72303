#pragma once

#include "domain/entities/space_member.h"

#include <QAbstractListModel>
#include <QList>

namespace vintorra {

// The member list of SpaceMembersProvider as a list model. It reads the provider's list in place
// (no copy of thousands of records) and is told by the provider which rows changed: a new list
// resets it, a page appends rows, a merge changes single rows.
class SpaceMemberListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        UserIdRole = Qt::UserRole + 1,
        UsernameRole,
        DisplayNameRole,
        FirstNameRole,
        LastNameRole,
        RoleRole,
        AvatarUrlRole,
        TimezoneRole,
        IsBotRole,
        HasFullNameRole,
    };
    Q_ENUM(Role)

    explicit SpaceMemberListModel(const QList<SpaceMember> &source, QObject *parent = nullptr)
        : QAbstractListModel(parent), m_source(source) {}

    int rowCount(const QModelIndex &parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(m_source.size());
    }
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    friend class SpaceMembersProvider;
    // The provider brackets every change of its list with these.
    void beginReplaceAll() { beginResetModel(); }
    void endReplaceAll() { endResetModel(); }
    void beginAppend(int count) {
        const int first = static_cast<int>(m_source.size());
        beginInsertRows({}, first, first + count - 1);
    }
    void endAppend() { endInsertRows(); }
    void rowChanged(int row) { Q_EMIT dataChanged(index(row), index(row)); }

    const QList<SpaceMember> &m_source;
};

} // namespace vintorra
