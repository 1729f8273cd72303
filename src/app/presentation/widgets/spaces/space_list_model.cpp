#include "presentation/widgets/spaces/space_list_model.h"

#include "presentation/providers/cross_space_activity_provider.h"
#include "presentation/providers/spaces_provider.h"
#include "presentation/widgets/spaces/space_mute_state.h"

namespace vintorra {

void SpaceListModel::setSources(SpacesProvider *spaces, CrossSpaceActivityProvider *activity, SpaceMuteState *mute) {
    for (const auto &connection : std::as_const(m_connections)) disconnect(connection);
    m_connections.clear();
    m_spaces = spaces;
    m_activity = activity;
    m_mute = mute;
    if (spaces) m_connections.append(connect(spaces, &SpacesProvider::changed, this, &SpaceListModel::refresh));
    if (activity)
        m_connections.append(connect(activity, &CrossSpaceActivityProvider::changed, this, &SpaceListModel::refresh));
    if (mute) m_connections.append(connect(mute, &SpaceMuteState::changed, this, &SpaceListModel::refresh));
    refresh();
}

void SpaceListModel::refresh() {
    QList<SpaceRow> next;
    if (m_spaces) {
        const QString current = m_spaces->selectedSpaceId();
        next.reserve(m_spaces->spaces().size());
        for (const Space &space : m_spaces->spaces()) {
            SpaceRow row;
            row.space = space;
            row.isCurrent = m_spaces->hasSelectedSpace() && space.spaceId == current;
            row.muted = m_mute && m_mute->isMuted(space.spaceId);
            row.badges = SpaceBadges::of(m_activity ? m_activity->getActivity(space.spaceId) : std::nullopt, row.muted);
            next.append(std::move(row));
        }
    }
    applyRows(std::move(next));
}

QVariant SpaceListModel::data(const QModelIndex &index, int role) const {
    const SpaceRow *row = rowAt(index);
    if (!row) return {};
    switch (role) {
    case SpaceIdRole: return row->space.spaceId;
    case Qt::DisplayRole:
    case NameRole: return row->space.name;
    case DescriptionRole: return row->space.description;
    case AvatarUrlRole: return row->space.avatarUrl;
    case AvatarLargeRole: return row->space.avatarUrls.large;
    case AvatarMediumRole: return row->space.avatarUrls.medium;
    case AvatarSmallRole: return row->space.avatarUrls.small;
    case IsCurrentRole: return row->isCurrent;
    case MutedRole: return row->muted;
    case ShowBadgesRole: return row->badges.showRow;
    case VoiceVisibleRole: return row->badges.voiceVisible;
    case VoiceTextRole: return row->badges.voiceText;
    case CountVisibleRole: return row->badges.countVisible;
    case CountTextRole: return row->badges.countText;
    case CountColorRole: return row->badges.countColor;
    case CountOpacityRole: return row->badges.countOpacity;
    default: return {};
    }
}

QHash<int, QByteArray> SpaceListModel::roleNames() const {
    return {{SpaceIdRole, "spaceId"},           {NameRole, "name"},
            {DescriptionRole, "description"},   {AvatarUrlRole, "avatarUrl"},
            {AvatarLargeRole, "avatarLarge"},   {AvatarMediumRole, "avatarMedium"},
            {AvatarSmallRole, "avatarSmall"},   {IsCurrentRole, "isCurrent"},
            {MutedRole, "muted"},               {ShowBadgesRole, "showBadges"},
            {VoiceVisibleRole, "voiceVisible"}, {VoiceTextRole, "voiceText"},
            {CountVisibleRole, "countVisible"}, {CountTextRole, "countText"},
            {CountColorRole, "countColor"},     {CountOpacityRole, "countOpacity"}};
}

} // namespace vintorra
