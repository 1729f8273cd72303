#pragma once

#include "domain/entities/space.h"
#include "presentation/utils/keyed_list_model.h"
#include "presentation/widgets/spaces/space_badges.h"

#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace vintorra {

class CrossSpaceActivityProvider;
class SpaceMuteState;
class SpacesProvider;

struct SpaceRow {
    Space space;
    bool isCurrent = false;
    bool muted = false;
    SpaceBadges badges;

    const QString &key() const { return space.spaceId; }
    bool operator==(const SpaceRow &other) const {
        return space.isSameSnapshot(other.space) && isCurrent == other.isCurrent && muted == other.muted &&
               badges == other.badges;
    }
};

// The rows of the space selector's menu: every space of the list with whether it is current,
// muted, and its activity badges. Follows the three holders and changes only the rows that changed:
// a space added, replaced or made current costs one or two rows, whatever the length of the list;
// a new list, new activity or a new mute state is diffed against the rows.
class SpaceListModel : public KeyedListModel<SpaceRow> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Given by SpaceSelectorViewModel")
public:
    enum Role {
        SpaceIdRole = Qt::UserRole + 1,
        NameRole,
        DescriptionRole,
        AvatarUrlRole,
        AvatarLargeRole,
        AvatarMediumRole,
        AvatarSmallRole,
        IsCurrentRole,
        MutedRole,
        ShowBadgesRole,
        VoiceVisibleRole,
        VoiceTextRole,
        CountVisibleRole,
        CountTextRole,
        CountColorRole,
        CountOpacityRole,
    };
    Q_ENUM(Role)

    explicit SpaceListModel(QObject *parent = nullptr) : KeyedListModel<SpaceRow>(parent) {}

    void setSources(SpacesProvider *spaces, CrossSpaceActivityProvider *activity, SpaceMuteState *mute);
    // Rebuilds the rows from the sources.
    void refresh();

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

protected:
    QList<int> changedRoles(const SpaceRow &before, const SpaceRow &after) const override;

private:
    SpaceRow rowFor(const Space &space) const;
    void takeRows(int first, int last);
    void onSelectionChanged();

    QString m_currentId;
    QPointer<SpacesProvider> m_spaces;
    QPointer<CrossSpaceActivityProvider> m_activity;
    QPointer<SpaceMuteState> m_mute;
    QList<QMetaObject::Connection> m_connections;
};

} // namespace vintorra
