/*
 * Serves member records as rows for a view and decides which differences between two versions of a
 * record matter to it. The provider's lists are wrapped into rows and handed to the keyed base
 * model. Row equality tells whether a record changed, and changedRoles narrows that down to the
 * roles a delegate has to read again.
 */
#include "presentation/providers/space_member_list_model.h"

namespace vintorra {

namespace {

// Keeps order and length and doesn't look for duplicates; since rows are keyed by user id, the
// caller has to pass each member once.
QList<SpaceMemberRow> rowsOf(const QList<SpaceMember> &members) {
    QList<SpaceMemberRow> rows;
    rows.reserve(members.size());
    for (const SpaceMember &member : members) rows.append({member});
    return rows;
}

} // namespace

// What the rows show. The join time is not shown, and a record read without one carries the time
// it was read, so it would make every row of every reload look changed.
bool SpaceMemberRow::operator==(const SpaceMemberRow &other) const {
    const SpaceMember &a = member;
    const SpaceMember &b = other.member;
    return a.userId == b.userId && a.username == b.username && a.role == b.role && a.firstName == b.firstName &&
           a.lastName == b.lastName && a.rawDisplayName == b.rawDisplayName && a.timezone == b.timezone &&
           a.avatarUrl == b.avatarUrl && a.memberType == b.memberType;
}

QVariant SpaceMemberListModel::data(const QModelIndex &index, int role) const {
    const SpaceMemberRow *row = rowAt(index);
    if (!row) return {};
    const SpaceMember &member = row->member;
    switch (role) {
    case UserIdRole: return member.userId;
    case UsernameRole: return member.username;
    // Answers the standard display role like displayName, so a plain Qt view shows the name
    // without knowing the custom roles.
    case Qt::DisplayRole:
    case DisplayNameRole: return member.displayName();
    case FirstNameRole: return member.firstName;
    case LastNameRole: return member.lastName;
    case RoleRole: return member.role;
    case AvatarUrlRole: return member.avatarUrl;
    case TimezoneRole: return member.timezone;
    case IsBotRole: return member.isBot();
    case HasFullNameRole: return member.hasFullName();
    default: return {};
    }
}

QHash<int, QByteArray> SpaceMemberListModel::roleNames() const {
    return {{UserIdRole, "userId"},       {UsernameRole, "username"},   {DisplayNameRole, "displayName"},
            {FirstNameRole, "firstName"}, {LastNameRole, "lastName"},   {RoleRole, "role"},
            {AvatarUrlRole, "avatarUrl"}, {TimezoneRole, "timezone"},   {IsBotRole, "isBot"},
            {HasFullNameRole, "hasFullName"}};
}

// Both versions belong to the same key, so the user id isn't compared. A new role in data() needs
// a line here too, or delegates may not be told when its value changes.
QList<int> SpaceMemberListModel::changedRoles(const SpaceMemberRow &before, const SpaceMemberRow &after) const {
    const SpaceMember &a = before.member;
    const SpaceMember &b = after.member;
    QList<int> roles;
    if (a.username != b.username) roles << UsernameRole;
    // Compares the computed name, not rawDisplayName, because the computed one is what data()
    // returns. Two roles serve it, so both are listed. If a changed first name also alters
    // displayName(), FirstNameRole is reported beside them.
    if (a.displayName() != b.displayName()) roles << DisplayNameRole << Qt::DisplayRole;
    if (a.firstName != b.firstName) roles << FirstNameRole;
    if (a.lastName != b.lastName) roles << LastNameRole;
    if (a.hasFullName() != b.hasFullName()) roles << HasFullNameRole;
    if (a.role != b.role) roles << RoleRole;
    if (a.avatarUrl != b.avatarUrl) roles << AvatarUrlRole;
    if (a.timezone != b.timezone) roles << TimezoneRole;
    if (a.isBot() != b.isBot()) roles << IsBotRole;
    return roles;
}

void SpaceMemberListModel::replaceAll(const QList<SpaceMember> &members) { applyRows(rowsOf(members)); }

// Inserting at rowCount() puts the new rows after the last one. The members must not be in the
// list already.
void SpaceMemberListModel::append(const QList<SpaceMember> &members) { insertRows(rowCount(), rowsOf(members)); }

void SpaceMemberListModel::replaceAt(int row, const SpaceMember &member) { replaceRow(row, {member}); }

} // namespace vintorra
