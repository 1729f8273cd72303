#pragma once

#include "domain/entities/space.h"
#include "domain/entities/space_member.h"
#include "domain/entities/space_permissions_catalog.h"
#include "domain/entities/space_tag_assignments_data.h"
#include "domain/entities/space_tag_manage_request.h"
#include "domain/entities/space_tags_data.h"

#include <QList>
#include <QStringList>

#include <optional>

#include <qcoro/qcorotask.h>

namespace vintorra {

// What to change in "space.update". Absent texts stay unchanged; `clearAvatar` removes the
// picture and wins over a file id.
struct SpaceUpdate {
    QString spaceId;
    std::optional<QString> avatarFileId;
    bool clearAvatar = false;
    std::optional<QString> description;
    std::optional<QString> name;
    std::optional<QString> slug;
};

// One page of "space.members": after a cursor, or narrowed to given users, optionally searched.
struct SpaceMembersQuery {
    QString spaceId;
    std::optional<QString> afterUserId;
    std::optional<QStringList> filterUserIds;
    qint64 limit = 100;
    std::optional<QString> searchQuery;
};

// The space requests of the service. Implementations throw kinds of ApiException.
class SpaceRepository {
public:
    virtual ~SpaceRepository() = default;

    virtual QCoro::Task<QList<Space>> loadSpaces() = 0;
    virtual QCoro::Task<Space> createSpace(QString name, QString description) = 0;
    virtual QCoro::Task<Space> updateSpace(SpaceUpdate update) = 0;
    virtual QCoro::Task<QList<SpaceMember>> getSpaceMembers(SpaceMembersQuery query) = 0;

    virtual QCoro::Task<SpaceTagsData> getSpaceTags(QString spaceId) = 0;
    virtual QCoro::Task<SpaceTagAssignmentsData> getSpaceTagAssignments(QString spaceId,
                                                                        std::optional<QStringList> memberUserIds) = 0;
    virtual QCoro::Task<SpacePermissionsCatalog> getSpacePermissionsCatalog(QString spaceId) = 0;
    // The tag the service returns, when it returns one.
    virtual QCoro::Task<std::optional<SpaceTag>> manageSpaceTag(QString spaceId, SpaceTagManageRequest request) = 0;
};

} // namespace vintorra
