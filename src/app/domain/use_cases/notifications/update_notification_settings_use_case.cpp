/*
 * Updates the notification settings of one conversation and returns the settings the repository
 * answers with.
 */
#include "domain/use_cases/notifications/update_notification_settings_use_case.h"

#include "core/exceptions/use_case_guard.h"

namespace vintorra {

QCoro::Task<Result<NotificationSettings>> UpdateNotificationSettingsUseCase::execute(
    std::optional<NotificationLevel> level, QString conversationId, std::optional<QString> spaceId,
    std::optional<bool> suppressMentionsWhenMuted) {
    if (conversationId.isEmpty())
        co_return Result<NotificationSettings>::failure(
            ValidationException(QStringLiteral("Scope ID must not be empty for non-global scope")));
    // The scope is fixed to "CONVERSATION", which is why the conversation id is mandatory. The
    // other values pass through as given, so a level of nullopt reaches the repository as nullopt
    // rather than as a default.
    co_return co_await guardResult<NotificationSettings>(
        QStringLiteral("Unexpected error updating notification settings: "), [&]() -> QCoro::Task<NotificationSettings> {
            co_return co_await m_repository.updateSettings(level, QStringLiteral("CONVERSATION"), conversationId, spaceId,
                                                           suppressMentionsWhenMuted);
        });
}

} // namespace vintorra
