/*
 * Fetches the catalog from the repository and converts an exception into a failed Result through
 * soundboardFailure.
 */
#include "domain/use_cases/soundboard/load_soundboard_catalog_use_case.h"

#include "domain/use_cases/soundboard/soundboard_use_case_failure.h"

namespace vintorra {

QCoro::Task<Result<SoundboardCatalog>> LoadSoundboardCatalogUseCase::execute(std::optional<QString> spaceId,
                                                                              std::optional<QString> roomId) {
    std::exception_ptr error;
    try {
        // The room goes first here, the reverse of execute's own order; both are optional strings,
        // so the compiler would not notice a swap.
        co_return Result<SoundboardCatalog>::success(co_await m_repository.listCatalog(roomId, spaceId));
    } catch (...) {
        error = std::current_exception();
    }
    co_return soundboardFailure<SoundboardCatalog>(error);
}

} // namespace vintorra
