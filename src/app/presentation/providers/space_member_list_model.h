#pragma once

#include "domain/entities/space_member.h"
#include "presentation/utils/keyed_list_model.h"

#include <QList>

namespace vintorra {

// One row of the member list: a member, keyed by user id, equal to another version of itself when
// everything the row shows is (SpaceMember compares ids alone).
struct SpaceMemberRow {
    SpaceMember member;

    const QString &key() const { return member.userId; }
    bool operator==(const SpaceMemberRow &other) const;
};

// The member list of SpaceMembersProvider as a list model, keyed by user id. The provider tells it
// every change of its list as rows: a page appends rows, a merged record changes its row, and a new
// first page of the same list (a reconnection, an instant join) replaces the rows that differ —
// members that left are removed, new ones inserted, changed ones updated — so a view keeps its
// scroll position and its delegates. It never resets. Its rows are its own copy of the list
// (records share their texts), so whatever reads it while it goes finds it whole.
class SpaceMemberListModel : public KeyedListModel<SpaceMemberRow> {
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

    using KeyedListModel::KeyedListModel;

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

protected:
    QList<int> changedRoles(const SpaceMemberRow &before, const SpaceMemberRow &after) const override;

private:
    friend class SpaceMembersProvider;
    // The provider's list as it now stands, row by row.
    void replaceAll(const QList<SpaceMember> &members);
    void append(const QList<SpaceMember> &members);
    void replaceAt(int row, const SpaceMember &member);
};

} // namespace vintorra
