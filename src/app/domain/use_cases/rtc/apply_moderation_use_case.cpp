/*
 * Checks both ids, sends one moderation action through the repository and parses the reply into a
 * ModerationResult.
 */
#include "domain/use_cases/rtc/apply_moderation_use_case.h"

#include "domain/use_cases/rtc/rtc_use_case_guard.h"

namespace vintorra {

QCoro::Task<Result<ModerationResult>> ApplyModerationUseCase::execute(QString roomId, QString targetUserId,
                                                                      ModerationAction action) {
    // The room is checked first, so when both ids are empty the message names roomId.
    if (roomId.isEmpty())
        co_return Result<ModerationResult>::failure(ValidationException(QStringLiteral("roomId не может быть пустым")));
    if (targetUserId.isEmpty())
        co_return Result<ModerationResult>::failure(ValidationException(QStringLiteral("targetUserId не может быть пустым")));
    try {
        const QJsonObject reply = co_await m_repository.applyModeration(roomId, targetUserId, action);
        // Parsing stays inside the try, so an exception from fromJson also becomes a failed
        // Result.
        co_return Result<ModerationResult>::success(ModerationResult::fromJson(reply));
    } catch (...) {
        co_return rtcFailure<ModerationResult>(std::current_exception());
    }
}

} // namespace vintorra
