#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/meme_repository.h"

namespace vintorra {

// Flips an item's favourite mark ("meme.toggle_favorite"); succeeds with the service's new flag.
class ToggleMemeFavoriteUseCase {
public:
    explicit ToggleMemeFavoriteUseCase(MemeRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<bool>> execute(QString itemId);

private:
    MemeRepository &m_repository;
};

} // namespace vintorra
