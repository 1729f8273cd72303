/*
 * Feeds a picker grid with catalogue items. New items are wrapped as rows and handed to the keyed
 * base class, which receives the complete list each time; views then read single values by role.
 * The picture is chosen in one helper, used both for showing a cell and for deciding whether its
 * image changed, so the two cannot disagree.
 */
#include "presentation/providers/memes/meme_item_list_model.h"

namespace vintorra {

namespace {
// The cell's picture: the small still when there is one, else the preview.
QString cellImage(const ContentItem &item) { return item.thumbnailUrl.isEmpty() ? item.previewUrl : item.thumbnailUrl; }
} // namespace

void MemeItemListModel::setItems(const QList<ContentItem> &items) {
    QList<MemeItemRow> rows;
    rows.reserve(items.size());
    for (const ContentItem &item : items) rows.append({item});
    applyRows(std::move(rows));
}

QVariant MemeItemListModel::data(const QModelIndex &index, int role) const {
    const MemeItemRow *row = rowAt(index);
    // An index without a row gives an empty value.
    if (!row) return {};
    switch (role) {
    case ItemIdRole: return row->item.id;
    case Qt::DisplayRole:
    case TitleRole: return row->item.title;
    case ImageUrlRole: return cellImage(row->item);
    case IsFavoriteRole: return row->item.isFavorite;
    case ContentTypeRole: return memeContentTypeName(row->item.contentType);
    default: return {};
    }
}

QHash<int, QByteArray> MemeItemListModel::roleNames() const {
    return {{ItemIdRole, "itemId"},
            {TitleRole, "title"},
            {ImageUrlRole, "imageUrl"},
            {IsFavoriteRole, "isFavorite"},
            {ContentTypeRole, "contentType"}};
}

QList<int> MemeItemListModel::changedRoles(const MemeItemRow &before, const MemeItemRow &after) const {
    QList<int> roles;
    if (before.item.isFavorite != after.item.isFavorite) roles << IsFavoriteRole;
    if (before.item.title != after.item.title) roles << TitleRole << Qt::DisplayRole;
    // Compares the picture chosen, not the raw addresses: a new preview behind an unchanged
    // thumbnail does not report the image role.
    if (cellImage(before.item) != cellImage(after.item)) roles << ImageUrlRole;
    return roles;
}

} // namespace vintorra
