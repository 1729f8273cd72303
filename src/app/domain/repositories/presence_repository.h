#pragma once

#include "domain/entities/user_presence.h"

#include <QList>
#include <QStringList>

#include <qcoro/qcorotask.h>

namespace vintorra {

// Presence requests of the service: other users' online state, this client's last-seen time and
// whether its window has the user's focus.
class PresenceRepository {
public:
    virtual ~PresenceRepository() = default;
    // Any number of ids; sent in chunks the service accepts. Fails with a kind of ApiException.
    virtual QCoro::Task<QList<UserPresence>> getMultiplePresences(QStringList userIds) = 0;
    // Best effort: failures are logged, never passed on.
    virtual QCoro::Task<> updateLastSeen() = 0;
    virtual QCoro::Task<> setFocusState(bool focused) = 0;
};

} // namespace vintorra
