/*
 * Joins the space list, the activity summaries and the mute state into one row per space for a
 * view. A reset list, or a change in activity or mutes, rebuilds the rows through refresh, while
 * appended, replaced or newly selected spaces touch only their own rows. Both ways build rows with
 * rowFor, which reads m_currentId, so that id must be up to date before a row is made.
 * changedRoles then tells which roles differ between two versions of a row.
 */
#include "presentation/widgets/spaces/space_list_model.h"

#include "presentation/providers/cross_space_activity_provider.h"
#include "presentation/providers/spaces_provider.h"
#include "presentation/widgets/spaces/space_mute_state.h"

namespace vintorra {

// Moves the model to other sources, each of which may be null. The old connections are dropped
// first, since a former source would otherwise go on changing the rows, and a source passed again
// would be handled twice. The closing refresh fills the rows without waiting for a signal; with no
// space list it hands over an empty one.
void SpaceListModel::setSources(SpacesProvider *spaces, CrossSpaceActivityProvider *activity, SpaceMuteState *mute) {
    for (const auto &connection : std::as_const(m_connections)) disconnect(connection);
    m_connections.clear();
    m_spaces = spaces;
    m_activity = activity;
    m_mute = mute;
    if (spaces) {
        m_connections.append(connect(spaces, &SpacesProvider::spacesReset, this, &SpaceListModel::refresh));
        m_connections.append(connect(spaces, &SpacesProvider::spacesAppended, this, &SpaceListModel::takeRows));
        // takeRows includes both ends of its range, so a single replaced row is passed as both
        // first and last.
        m_connections.append(
            connect(spaces, &SpacesProvider::spaceReplaced, this, [this](int row) { takeRows(row, row); }));
        m_connections.append(
            connect(spaces, &SpacesProvider::selectedSpaceChanged, this, &SpaceListModel::onSelectionChanged));
    }
    if (activity)
        m_connections.append(connect(activity, &CrossSpaceActivityProvider::changed, this, &SpaceListModel::refresh));
    if (mute) m_connections.append(connect(mute, &SpaceMuteState::changed, this, &SpaceListModel::refresh));
    refresh();
}

SpaceRow SpaceListModel::rowFor(const Space &space) const {
    SpaceRow row;
    row.space = space;
    // An empty m_currentId means that nothing is selected, so it must not match a space, even one
    // with an empty id.
    row.isCurrent = !m_currentId.isEmpty() && space.spaceId == m_currentId;
    row.muted = m_mute && m_mute->isMuted(space.spaceId);
    // The mute state has to be known by now, as it sets the opacity of the count. A missing
    // activity source is treated like a space without a summary: no badges.
    row.badges = SpaceBadges::of(m_activity ? m_activity->getActivity(space.spaceId) : std::nullopt, row.muted);
    return row;
}

void SpaceListModel::refresh() {
    QList<SpaceRow> next;
    // Read again before the loop, because rowFor compares each space with it.
    m_currentId = m_spaces && m_spaces->hasSelectedSpace() ? m_spaces->selectedSpaceId() : QString();
    if (m_spaces) {
        next.reserve(m_spaces->spaces().size());
        for (const Space &space : m_spaces->spaces()) next.append(rowFor(space));
    }
    applyRows(std::move(next));
}

// Rows the holder appended or replaced: each is put in place by its key (a new space joins at the
// end, as in the holder's list).
void SpaceListModel::takeRows(int first, int last) {
    if (!m_spaces) return;
    const QList<Space> &spaces = m_spaces->spaces();
    // The range is clipped to the list as it is now: with five spaces, a range of 3 to 9 takes
    // rows 3 and 4.
    for (int i = std::max(first, 0); i <= last && i < spaces.size(); ++i) upsertRow(rowFor(spaces.at(i)));
}

// A new selection affects at most two rows, the one left and the one entered, so the others are
// not rebuilt. The old id is kept aside before m_currentId is overwritten; going from A to B
// clears the mark on A and sets it on B. An empty id, as when nothing was selected, or one without
// a row is skipped.
void SpaceListModel::onSelectionChanged() {
    const QString previous = m_currentId;
    m_currentId = m_spaces && m_spaces->hasSelectedSpace() ? m_spaces->selectedSpaceId() : QString();
    for (const QString &id : {previous, m_currentId}) {
        const qsizetype at = id.isEmpty() ? -1 : rowOf(id);
        if (at < 0) continue;
        // The holder's record of the current space may be newer than the row's.
        SpaceRow row = rows().at(at);
        // A space that is no longer in the holder's list keeps the contents of its present row.
        // Its mark would then be the old one, which is why isCurrent is set again below.
        if (const auto listed = m_spaces ? m_spaces->findSpace(id) : std::nullopt) row = rowFor(*listed);
        row.isCurrent = !m_currentId.isEmpty() && id == m_currentId;
        replaceRow(at, std::move(row));
    }
}

// Names the roles whose values differ between two versions of one space's row. The id is not
// compared, since it is what identifies the row. A new field served by data needs its own check
// here, or its changes would go unnamed.
QList<int> SpaceListModel::changedRoles(const SpaceRow &before, const SpaceRow &after) const {
    QList<int> roles;
    auto check = [&roles](bool differs, std::initializer_list<int> named) {
        if (differs) roles.append(named);
    };
    const Space &a = before.space;
    const Space &b = after.space;
    // data answers both roles with the name, so they change together.
    check(a.name != b.name, {Qt::DisplayRole, NameRole});
    check(a.description != b.description, {DescriptionRole});
    check(a.avatarUrl != b.avatarUrl, {AvatarUrlRole});
    check(a.avatarUrls.large != b.avatarUrls.large, {AvatarLargeRole});
    check(a.avatarUrls.medium != b.avatarUrls.medium, {AvatarMediumRole});
    check(a.avatarUrls.small != b.avatarUrls.small, {AvatarSmallRole});
    check(before.isCurrent != after.isCurrent, {IsCurrentRole});
    check(before.muted != after.muted, {MutedRole});
    const SpaceBadges &x = before.badges;
    const SpaceBadges &y = after.badges;
    check(x.showRow != y.showRow, {ShowBadgesRole});
    check(x.voiceVisible != y.voiceVisible, {VoiceVisibleRole});
    check(x.voiceText != y.voiceText, {VoiceTextRole});
    check(x.countVisible != y.countVisible, {CountVisibleRole});
    check(x.countText != y.countText, {CountTextRole});
    check(x.countColor != y.countColor, {CountColorRole});
    check(x.countOpacity != y.countOpacity, {CountOpacityRole});
    return roles;
}

QVariant SpaceListModel::data(const QModelIndex &index, int role) const {
    const SpaceRow *row = rowAt(index);
    // An index without a row gives an invalid QVariant, the same answer as an unknown role.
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

// QML delegates read the values under these names, so renaming one breaks the bindings that use
// it. A new role needs an entry here as well as a case in data.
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
