/*
 * Turns the tags held by the shared provider into picker rows. The provider's signals, a new
 * filter, start and refreshSelection all end in rebuild, which sorts a copy of the tags, filters
 * it, asks the selection callback about each remaining tag and hands the rows to the keyed base.
 * stateChanged follows, and the loading, error and empty texts are worked out from the provider
 * and the row count when read.
 */
#include "presentation/widgets/conversations/tag_picker_model.h"

#include "core/utils/task.h"
#include "presentation/providers/space_tags_provider.h"

#include <algorithm>

namespace vintorra {

TagPickerModel::TagPickerModel(SpaceTagsProvider &tags, std::function<bool(const QString &)> isSelected,
                               std::function<void(const SpaceTag &)> found, QObject *parent)
    : KeyedListModel<TagPickerRow>(parent), m_tags(tags), m_isSelected(std::move(isSelected)), m_found(std::move(found)) {
    connect(&m_tags, &SpaceTagsProvider::tagsChanged, this, &TagPickerModel::rebuild);
    connect(&m_tags, &SpaceTagsProvider::statusChanged, this, &TagPickerModel::rebuild);
}

void TagPickerModel::start(const QString &spaceId) {
    m_filter.clear();
    // Runs before the load, so tags the provider already holds show at once, with the old filter
    // gone.
    rebuild();
    if (!spaceId.isEmpty()) spawn(m_tags.loadTagsOnly(spaceId), "TagPickerModel.load");
}

void TagPickerModel::setFilter(const QString &text) {
    m_filter = text.trimmed();
    rebuild();
}

// Loading and error count only while no tags are held, so a reload leaves a filled list on show.
bool TagPickerModel::loading() const { return m_tags.isLoading() && m_tags.tagsById().isEmpty(); }

QString TagPickerModel::error() const { return m_tags.tagsById().isEmpty() ? m_tags.errorText() : QString(); }

QString TagPickerModel::emptyText() const {
    if (rowCount() > 0 || loading() || !error().isEmpty()) return {};
    if (!m_filter.isEmpty()) return QStringLiteral("Нет тегов по запросу \"%1\"").arg(m_filter);
    return QStringLiteral("Нет доступных тегов");
}

void TagPickerModel::rebuild() {
    QList<SpaceTag> sorted = m_tags.tags();
    // Stable, so names that differ only in case keep the provider's order.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const SpaceTag &a, const SpaceTag &b) { return a.name.toLower() < b.name.toLower(); });
    const QString needle = m_filter.toLower();
    QList<TagPickerRow> rows;
    for (const SpaceTag &tag : std::as_const(sorted)) {
        // Called for each tag before the filter is applied, and again on every rebuild, so the
        // callback must bear repeats. Calling refreshSelection from it would recurse without end.
        if (m_found) m_found(tag);
        if (!needle.isEmpty() && !tag.name.toLower().contains(needle)) continue;
        rows.append({tag, m_isSelected && m_isSelected(tag.id)});
    }
    applyRows(std::move(rows));
    // Comes after applyRows because emptyText depends on the new row count.
    Q_EMIT stateChanged();
}

QVariant TagPickerModel::data(const QModelIndex &index, int role) const {
    const TagPickerRow *row = rowAt(index);
    if (!row) return {};
    switch (role) {
    case TagIdRole: return row->tag.id;
    case Qt::DisplayRole:
    case NameRole: return row->tag.name;
    case ColourRole: return row->tag.color;
    case IconRole: return row->tag.icon;
    case SelectedRole: return row->selected;
    default: return {};
    }
}

QHash<int, QByteArray> TagPickerModel::roleNames() const {
    return {{TagIdRole, "tagId"}, {NameRole, "name"}, {ColourRole, "colour"}, {IconRole, "tagIcon"}, {SelectedRole, "selected"}};
}

QList<int> TagPickerModel::changedRoles(const TagPickerRow &before, const TagPickerRow &after) const {
    QList<int> roles;
    if (before.tag.name != after.tag.name) roles << NameRole << Qt::DisplayRole;
    if (before.tag.color != after.tag.color) roles << ColourRole;
    if (before.tag.icon != after.tag.icon) roles << IconRole;
    if (before.selected != after.selected) roles << SelectedRole;
    return roles;
}

} // namespace vintorra
