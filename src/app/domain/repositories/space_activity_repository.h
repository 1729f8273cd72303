#pragma once

#include "domain/entities/space_activity_summary.h"

#include <QList>

#include <qcoro/qcorotask.h>

namespace vintorra {

// "space.activity_summary": the activity counts of every space of the user, in one request.
class SpaceActivityRepository {
public:
    virtual ~SpaceActivityRepository() = default;
    virtual QCoro::Task<QList<SpaceActivitySummary>> getActivitySummary() = 0;
};

} // namespace vintorra
