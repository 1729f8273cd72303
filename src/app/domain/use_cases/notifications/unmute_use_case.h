#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/notification_repository.h"

namespace vintorra {

// Lifts the mute of a space or a conversation.
class UnmuteUseCase {
public:
    explicit UnmuteUseCase(NotificationRepository &repository) : m_repository(repository) {}
    // An empty scope id fails without a request.
    QCoro::Task<Result<void>> execute(MuteScope scope, QString scopeId);

private:
    NotificationRepository &m_repository;
};

} // namespace vintorra
