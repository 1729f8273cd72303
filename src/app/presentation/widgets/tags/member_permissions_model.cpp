/*
 * Works out one member's tag chips, granted codes and switch rows together in refresh(), which
 * runs when the user id changes or the provider reports new tags or permissions. Each run starts
 * from cleared lists and rereads the provider, so a tag taken away drops its codes too. The
 * constructor doesn't refresh, so the rows start empty. Without a provider refresh() yields empty
 * lists but still emits changed().
 */
#include "presentation/widgets/tags/member_permissions_model.h"

#include "core/di/service_locator.h"
#include "presentation/utils/registered.h"
#include "presentation/providers/space_tags_provider.h"
#include "presentation/utils/variant_rows_model.h"
#include "presentation/widgets/tags/tag_editor_model.h"

namespace vintorra {

MemberPermissionsModel::MemberPermissionsModel(QObject *parent) : MemberPermissionsModel(registeredOrNull<SpaceTagsProvider>(), parent) {}

MemberPermissionsModel::MemberPermissionsModel(SpaceTagsProvider *tags, QObject *parent)
    : QObject(parent), m_tags(tags), m_rows(std::make_unique<VariantRowsModel>(permissionRowRoles())) {
    if (m_tags) {
        connect(m_tags, &SpaceTagsProvider::tagsChanged, this, &MemberPermissionsModel::refresh);
        connect(m_tags, &SpaceTagsProvider::permissionsChanged, this, &MemberPermissionsModel::refresh);
    }
}

MemberPermissionsModel::~MemberPermissionsModel() = default;

void MemberPermissionsModel::setUserId(const QString &userId) {
    if (m_userId == userId) return;
    m_userId = userId;
    refresh();
}

// Counts rows, group headings included: two groups holding three items in total give 5.
int MemberPermissionsModel::switchCount() const { return m_rows->count(); }

QAbstractItemModel *MemberPermissionsModel::permissionsModel() const { return m_rows.get(); }

void MemberPermissionsModel::refresh() {
    m_chips.clear();
    m_granted.clear();
    QList<SpacePermissionItem> items;
    if (m_tags) {
        for (const SpaceTag &tag : m_tags->tagsForUser(m_userId)) {
            m_chips.append(QVariantMap{{"id", tag.id}, {"name", tag.name}, {"color", tag.color}, {"icon", tag.icon}});
            for (const QString &code : tag.permissions)
                if (!m_granted.contains(code)) m_granted.append(code);
        }
        for (SpacePermissionItem item : m_tags->permissionItems()) {
            // The item is a copy, so the provider's catalog keeps its own flag. The member's
            // grants replace it because read-only rows also show an item as on when granted is
            // set.
            item.granted = m_granted.contains(item.code);
            items.append(item);
        }
    }
    fillPermissionRows(*m_rows, items, m_granted, true);
    Q_EMIT changed();
}

} // namespace vintorra
