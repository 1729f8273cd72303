#include "presentation/providers/space_member_list_model.h"

namespace vintorra {

QVariant SpaceMemberListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= m_source.size()) return {};
    const SpaceMember &member = m_source.at(index.row());
    switch (role) {
    case UserIdRole: return member.userId;
    case UsernameRole: return member.username;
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

} // namespace vintorra
