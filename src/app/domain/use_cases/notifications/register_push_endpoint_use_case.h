#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/notification_repository.h"

namespace vintorra {

// Registers this client as a push endpoint ("notify.push.endpoint.upsert").
class RegisterPushEndpointUseCase {
public:
    explicit RegisterPushEndpointUseCase(NotificationRepository &repository) : m_repository(repository) {}
    // Any of the three empty fails without a request.
    QCoro::Task<Result<void>> execute(QString platform, QString token, QString transport);

private:
    NotificationRepository &m_repository;
};

} // namespace vintorra
