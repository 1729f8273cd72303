#pragma once

#include "families/space_records.h"

#include <QJsonObject>

namespace vintorra::devservice {
struct DevUser;
}

// The JSON of the space family's replies and pushes, with the keys of the service protocol.
namespace vintorra::devservice::wire {

// A space as "space.list", "space.create", "space.update" and the space pushes carry it.
QJsonObject space(const SpaceRecord &space);
// The attachment and storage limits a space grants.
QJsonObject spaceLimits();
// One entry of "space.members": the member's role and join time with the person's profile, taken
// from the seeded person or the account, whichever the member is.
QJsonObject member(const SpaceMemberRecord &member, const SpacePerson *person, const DevUser *account);
QJsonObject tag(const SpaceTagRecord &tag);
// One entry of "space.tags.assignments".
QJsonObject tagAssignment(const QString &userId, const QStringList &tagIds);
// One entry of the permission catalog.
QJsonObject permissionItem(const QString &code, const QString &label, const QString &group, const QString &description,
                           bool granted);
QJsonObject tagLimits(int maxTags, int maxNameLength, int maxPermissions, int maxTargets);
// One entry of "space.activity_summary".
QJsonObject spaceActivity(const QString &spaceId, const SpaceActivity &activity);

} // namespace vintorra::devservice::wire
