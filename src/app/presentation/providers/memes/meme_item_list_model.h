/*
 * Defines the row and the model through which QML sees catalogue items. The item id is the row's
 * key, while equality covers the content compared between two versions of a row.
 */
#pragma once

#include "domain/entities/meme_attachment.h"
#include "presentation/utils/keyed_list_model.h"

#include <QtQml/qqmlregistration.h>

namespace vintorra {

struct MemeItemRow {
    ContentItem item;
    // Refers to the id inside this row, so the reference is valid only as long as the row is.
    const QString &key() const { return item.id; }
    bool operator==(const MemeItemRow &other) const {
        return item.id == other.item.id && item.isFavorite == other.item.isFavorite &&
               item.thumbnailUrl == other.item.thumbnailUrl && item.previewUrl == other.item.previewUrl &&
               item.title == other.item.title;
    }
};

// The catalogue items one picker tab shows, in the service's order.
class MemeItemListModel : public KeyedListModel<MemeItemRow> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Given by MemeProvider")
public:
    // Starts above Qt::UserRole to keep clear of Qt's own roles. A new role also needs its entry
    // in `data` and `roleNames`.
    enum Role { ItemIdRole = Qt::UserRole + 1, TitleRole, ImageUrlRole, IsFavoriteRole, ContentTypeRole };
    Q_ENUM(Role)

    using KeyedListModel<MemeItemRow>::KeyedListModel;

    void setItems(const QList<ContentItem> &items);

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

protected:
    QList<int> changedRoles(const MemeItemRow &before, const MemeItemRow &after) const override;
};

} // namespace vintorra
