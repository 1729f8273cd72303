#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/soundboard_repository.h"

namespace vintorra {

// Tells the call's other members to play a sound. A room or sound id that is blank fails without a
// request.
class PlaySoundboardSoundUseCase {
public:
    explicit PlaySoundboardSoundUseCase(SoundboardRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<SoundboardPlayback>> execute(QString roomId, QString soundId, std::optional<QString> spaceId);

private:
    SoundboardRepository &m_repository;
};

} // namespace vintorra
