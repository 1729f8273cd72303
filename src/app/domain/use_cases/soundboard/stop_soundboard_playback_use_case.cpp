/*
 * Stops playback in a room through the repository; a caught exception is stored and converted by
 * soundboardFailure after the handler.
 */
#include "domain/use_cases/soundboard/stop_soundboard_playback_use_case.h"

#include "domain/use_cases/soundboard/soundboard_use_case_failure.h"

namespace vintorra {

QCoro::Task<Result<void>> StopSoundboardPlaybackUseCase::execute(QString roomId, std::optional<QString> spaceId) {
    // A room id of spaces alone fails without a request; the space id is not checked.
    if (roomId.trimmed().isEmpty()) co_return Result<void>::failure(ValidationException::missingField(QStringLiteral("room_id")));
    std::exception_ptr error;
    try {
        co_await m_repository.stopPlayback(roomId, spaceId);
        co_return Result<void>::success();
    } catch (...) {
        error = std::current_exception();
    }
    co_return soundboardFailure<void>(error);
}

} // namespace vintorra
