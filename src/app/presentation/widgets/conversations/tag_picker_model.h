#pragma once

#include "domain/entities/space_tag.h"
#include "presentation/utils/keyed_list_model.h"

#include <QtQml/qqmlregistration.h>

#include <functional>

namespace vintorra {

class SpaceTagsProvider;

struct TagPickerRow {
    SpaceTag tag;
    bool selected = false;
    const QString &key() const { return tag.id; }
    bool operator==(const TagPickerRow &other) const {
        return tag.id == other.tag.id && tag.name == other.tag.name && tag.color == other.tag.color &&
               tag.icon == other.tag.icon && selected == other.selected;
    }
};

// The space's tags a private conversation can be given to, from the shared tags holder, sorted by
// name (ignoring case) and filtered here by a part of the name.
class TagPickerModel : public KeyedListModel<TagPickerRow> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Given by its page's controller")
    Q_PROPERTY(QString filter READ filter NOTIFY stateChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY stateChanged)

public:
    enum Role { TagIdRole = Qt::UserRole + 1, NameRole, ColourRole, IconRole, SelectedRole };
    Q_ENUM(Role)

    TagPickerModel(SpaceTagsProvider &tags, std::function<bool(const QString &)> isSelected,
                   std::function<void(const SpaceTag &)> found, QObject *parent = nullptr);

    // Loads the space's tags (again each time the tab is shown) with an empty filter.
    Q_INVOKABLE void start(const QString &spaceId);
    Q_INVOKABLE void setFilter(const QString &text);
    void refreshSelection() { rebuild(); }

    QString filter() const { return m_filter; }
    bool loading() const;
    QString error() const;
    // "Нет тегов по запросу "x"" with a filter, "Нет доступных тегов" without; empty while rows show.
    QString emptyText() const;

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void stateChanged();

protected:
    QList<int> changedRoles(const TagPickerRow &before, const TagPickerRow &after) const override;

private:
    void rebuild();

    SpaceTagsProvider &m_tags;
    std::function<bool(const QString &)> m_isSelected;
    std::function<void(const SpaceTag &)> m_found;
    QString m_filter;
};

} // namespace vintorra
