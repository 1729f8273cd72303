/*
 * Checks the two ids, then asks the repository to play the sound; an exception from that call is
 * turned into a failed Result by soundboardFailure.
 */
#include "domain/use_cases/soundboard/play_soundboard_sound_use_case.h"

#include "domain/use_cases/soundboard/soundboard_use_case_failure.h"

namespace vintorra {

QCoro::Task<Result<SoundboardPlayback>> PlaySoundboardSoundUseCase::execute(QString roomId, QString soundId,
                                                                            std::optional<QString> spaceId) {
    // The room is checked first, so with both ids blank the error names room_id. The space id is
    // optional and goes on unchecked.
    if (roomId.trimmed().isEmpty())
        co_return Result<SoundboardPlayback>::failure(ValidationException::missingField(QStringLiteral("room_id")));
    if (soundId.trimmed().isEmpty())
        co_return Result<SoundboardPlayback>::failure(ValidationException::missingField(QStringLiteral("sound_id")));
    std::exception_ptr error;
    try {
        co_return Result<SoundboardPlayback>::success(co_await m_repository.playSound(roomId, soundId, spaceId));
    } catch (...) {
        // Kept so that the conversion can run after the handler has ended.
        error = std::current_exception();
    }
    co_return soundboardFailure<SoundboardPlayback>(error);
}

} // namespace vintorra
