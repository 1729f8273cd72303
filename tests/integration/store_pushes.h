#pragma once

// Reading the frames a devservice store's outcome pushes.
#include "families/space_store.h"

namespace vintorra::testing {

// Who a frame of this type goes to, over all pushes of one outcome, sorted.
inline QStringList recipientsOf(const QList<devservice::SpacePush> &pushes, const QString &type) {
    QStringList out;
    for (const devservice::SpacePush &push : pushes)
        if (push.type == type) out += push.userIds;
    out.sort();
    return out;
}

} // namespace vintorra::testing
