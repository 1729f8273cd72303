#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/notification_repository.h"

namespace vintorra {

// Reads the settings of a conversation, a space or (with neither) the user, with the user's mutes.
class GetNotificationSettingsUseCase {
public:
    explicit GetNotificationSettingsUseCase(NotificationRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<NotificationSettingsSnapshot>> execute(std::optional<QString> conversationId = std::nullopt,
                                                              std::optional<QString> spaceId = std::nullopt);

private:
    NotificationRepository &m_repository;
};

} // namespace vintorra
