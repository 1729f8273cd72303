#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/notification_repository.h"

namespace vintorra {

// Withdraws this client's push endpoint, at sign-out ("notify.push.endpoint.deactivate").
class DeactivatePushEndpointUseCase {
public:
    explicit DeactivatePushEndpointUseCase(NotificationRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<void>> execute();

private:
    NotificationRepository &m_repository;
};

} // namespace vintorra
