/*
 * Turns the members provider's list into checkable rows. Query edits go through setQuery(), which
 * either loads at once or waits for the timer, and load() passes the request to the provider. The
 * provider's signals then lead to rebuild(), which filters, marks and applies the rows. Loading
 * and error states are read from the provider when asked for, so stateChanged has to follow each
 * rebuild.
 */
#include "presentation/widgets/conversations/member_picker_model.h"

#include "core/utils/task.h"
#include "presentation/providers/space_members_provider.h"

namespace vintorra {

MemberPickerModel::MemberPickerModel(Dependencies dependencies, std::function<bool(const QString &)> isSelected,
                                     std::function<void(const SpaceMember &)> found, QObject *parent)
    : KeyedListModel<MemberPickerRow>(parent),
      m_isSelected(std::move(isSelected)),
      m_found(std::move(found)),
      m_members(std::make_unique<SpaceMembersProvider>(dependencies.bus, dependencies.getMembers, nullptr)),
      m_searchTimer(dependencies.clock.singleShotTimer(kSearchDebounce)) {
    connect(m_members.get(), &SpaceMembersProvider::listChanged, this, &MemberPickerModel::rebuild);
    connect(m_members.get(), &SpaceMembersProvider::statusChanged, this, &MemberPickerModel::rebuild);
    // Reads m_query when the timer fires, so the search uses the latest text.
    connect(m_searchTimer.get(), &ClockTimer::timeout, this, [this] {
        if (m_query.size() >= kMinSearchLength) load(m_query);
    });
}

// Stops the timer first, so that no pending search can start a load on the disposed provider.
MemberPickerModel::~MemberPickerModel() {
    m_searchTimer->stop();
    m_members->dispose();
}

void MemberPickerModel::start(const QString &spaceId) {
    m_searchTimer->stop();
    // load() reads m_spaceId and does nothing while it is empty, so the space must be set before
    // the call.
    m_spaceId = spaceId;
    m_query.clear();
    load(std::nullopt);
    Q_EMIT stateChanged();
}

void MemberPickerModel::setQuery(const QString &text) {
    const QString previous = m_query;
    // Compares trimmed text, so typing a space after "an" neither restarts the wait nor searches
    // again.
    if (text.trimmed() == previous) return;
    m_query = text.trimmed();
    // Cancels the search pending for the previous text before any branch is taken. Going from "an"
    // to "a" would otherwise leave an outdated timeout running.
    m_searchTimer->stop();
    if (m_query.isEmpty()) {
        load(std::nullopt);
    } else if (m_query.size() < kMinSearchLength) {
        // Back from a search to one character: the unfiltered list comes back at once.
        if (previous.size() >= kMinSearchLength) load(std::nullopt);
    } else {
        m_searchTimer->start(kSearchDebounce);
    }
    Q_EMIT stateChanged();
}

void MemberPickerModel::load(const std::optional<QString> &query) {
    if (m_spaceId.isEmpty()) return;
    spawn(m_members->loadMembers(m_spaceId, kPageSize, false, query), "MemberPickerModel.load");
}

QString MemberPickerModel::queryHint() const {
    return m_query.size() == 1 ? QStringLiteral("Введите минимум 2 символа") : QString();
}

// Only a load with no members to show counts as loading; during a later search the old rows stay
// visible without the indicator. error() follows the same rule.
bool MemberPickerModel::loading() const { return m_members->isLoading() && m_members->members().isEmpty(); }

QString MemberPickerModel::error() const {
    return m_members->members().isEmpty() ? m_members->error().value_or(QString()) : QString();
}

// Counts the filtered rows, while loading() and error() look at the provider's unfiltered list. If
// each of three loaded members is excluded, there are no rows and this is true.
bool MemberPickerModel::noneFound() const { return rowCount() == 0 && !loading() && error().isEmpty(); }

void MemberPickerModel::rebuild() {
    QList<MemberPickerRow> rows;
    for (const SpaceMember &member : m_members->members()) {
        // Excluded people are skipped before m_found is called, so it never hears of them.
        if (m_excluded.contains(member.userId)) continue;
        if (m_found) m_found(member);
        const bool isMe = m_myId && member.userId == *m_myId;
        // The tick is a snapshot taken now, which is why a changed selection needs
        // refreshSelection().
        rows.append({member, m_isSelected && m_isSelected(member.userId), isMe});
    }
    applyRows(std::move(rows));
    // Emitted after the rows are applied, because noneFound() reads the new row count.
    Q_EMIT stateChanged();
}

QVariant MemberPickerModel::data(const QModelIndex &index, int role) const {
    const MemberPickerRow *row = rowAt(index);
    if (!row) return {};
    switch (role) {
    case UserIdRole: return row->member.userId;
    case Qt::DisplayRole:
    case DisplayNameRole: return row->member.displayName();
    // Both values go into one arg() call, so a "%2" inside a username is not taken for a
    // placeholder.
    case SubtitleRole: return QStringLiteral("@%1 · %2").arg(row->member.username, row->member.role);
    case AvatarUrlRole: return row->member.avatarUrl;
    case SelectedRole: return row->selected;
    case IsMeRole: return row->isMe;
    default: return {};
    }
}

QHash<int, QByteArray> MemberPickerModel::roleNames() const {
    return {{UserIdRole, "userId"},       {DisplayNameRole, "displayName"}, {SubtitleRole, "subtitle"},
            {AvatarUrlRole, "avatarUrl"}, {SelectedRole, "selected"},       {IsMeRole, "isMe"}};
}

// Names the roles whose data() result differs between two versions of a row. A field newly shown
// by data() must be added both here and to MemberPickerRow's operator==. The user id is left out
// because it is the row's key.
QList<int> MemberPickerModel::changedRoles(const MemberPickerRow &before, const MemberPickerRow &after) const {
    QList<int> roles;
    if (before.member.displayName() != after.member.displayName()) roles << DisplayNameRole << Qt::DisplayRole;
    if (before.member.username != after.member.username || before.member.role != after.member.role) roles << SubtitleRole;
    if (before.member.avatarUrl != after.member.avatarUrl) roles << AvatarUrlRole;
    if (before.selected != after.selected) roles << SelectedRole;
    if (before.isMe != after.isMe) roles << IsMeRole;
    return roles;
}

} // namespace vintorra
