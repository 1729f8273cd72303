#pragma once

#include "domain/entities/session.h"

#include <QList>

#include <qcoro/qcorotask.h>

namespace vintorra {

// The user's device sessions: list them and end other devices' sessions. Throws kinds of ApiException.
class SessionRepository {
public:
    virtual ~SessionRepository() = default;
    virtual QCoro::Task<QList<Session>> listSessions() = 0;
    virtual QCoro::Task<bool> revokeSession(QString sessionId) = 0;
    // The number of sessions ended.
    virtual QCoro::Task<qint64> revokeAllExceptCurrent() = 0;
};

} // namespace vintorra
