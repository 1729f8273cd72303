#pragma once

#include "domain/entities/space_tag.h"

#include <QList>

namespace vintorra {

// Reply of the tag list request.
struct SpaceTagsData {
    QList<SpaceTag> tags;
    bool canManageTags = false;
};

} // namespace vintorra
