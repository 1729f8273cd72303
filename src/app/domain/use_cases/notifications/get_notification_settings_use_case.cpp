/*
 * Reads notification settings from the repository and returns the snapshot as a Result.
 */
#include "domain/use_cases/notifications/get_notification_settings_use_case.h"

#include "core/exceptions/use_case_guard.h"

namespace vintorra {

QCoro::Task<Result<NotificationSettingsSnapshot>> GetNotificationSettingsUseCase::execute(std::optional<QString> conversationId,
                                                                                          std::optional<QString> spaceId) {
    // The lambda borrows both ids by reference: they live in this coroutine's frame, which stays
    // suspended here until the guard has finished.
    co_return co_await guardResult<NotificationSettingsSnapshot>(
        QStringLiteral("Unexpected error fetching notification settings: "),
        [&]() -> QCoro::Task<NotificationSettingsSnapshot> { co_return co_await m_repository.getSettings(conversationId, spaceId); });
}

} // namespace vintorra
