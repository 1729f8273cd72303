#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/notification_repository.h"

namespace vintorra {

// Mutes a space or a conversation for a number of seconds (0: until turned back on).
class MuteUseCase {
public:
    explicit MuteUseCase(NotificationRepository &repository) : m_repository(repository) {}
    // An empty scope id fails without a request.
    QCoro::Task<Result<MuteState>> execute(qint64 durationSeconds, MuteScope scope, QString scopeId,
                                           bool suppressMentionsWhenMuted);

private:
    NotificationRepository &m_repository;
};

} // namespace vintorra
