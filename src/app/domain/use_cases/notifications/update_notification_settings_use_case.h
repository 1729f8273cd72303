#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/notification_repository.h"

namespace vintorra {

// Changes a conversation's own level or its mention override ("notify.settings.update").
class UpdateNotificationSettingsUseCase {
public:
    explicit UpdateNotificationSettingsUseCase(NotificationRepository &repository) : m_repository(repository) {}
    // An empty conversation id fails without a request.
    QCoro::Task<Result<NotificationSettings>> execute(std::optional<NotificationLevel> level, QString conversationId,
                                                      std::optional<QString> spaceId,
                                                      std::optional<bool> suppressMentionsWhenMuted);

private:
    NotificationRepository &m_repository;
};

} // namespace vintorra
