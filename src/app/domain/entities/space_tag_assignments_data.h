#pragma once

#include "domain/entities/space_tag_assignment.h"

#include <QList>

namespace vintorra {

// Reply of the tag assignments request.
struct SpaceTagAssignmentsData {
    QList<SpaceTagAssignment> assignments;
    bool canManageTags = false;
};

} // namespace vintorra
