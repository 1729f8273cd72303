#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/soundboard_repository.h"

namespace vintorra {

// Stops every soundboard sound of a room for all its members. A blank room id fails without a
// request.
class StopSoundboardPlaybackUseCase {
public:
    explicit StopSoundboardPlaybackUseCase(SoundboardRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<void>> execute(QString roomId, std::optional<QString> spaceId);

private:
    SoundboardRepository &m_repository;
};

} // namespace vintorra
