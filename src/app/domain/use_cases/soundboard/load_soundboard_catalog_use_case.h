#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/soundboard_repository.h"

namespace vintorra {

// The sounds of a space (or of a direct call's room, without space).
class LoadSoundboardCatalogUseCase {
public:
    explicit LoadSoundboardCatalogUseCase(SoundboardRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<SoundboardCatalog>> execute(std::optional<QString> spaceId, std::optional<QString> roomId = {});

private:
    SoundboardRepository &m_repository;
};

} // namespace vintorra
