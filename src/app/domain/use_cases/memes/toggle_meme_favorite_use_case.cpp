/*
 * Flips a meme's favourite mark through the repository after refusing a blank id.
 */
#include "domain/use_cases/memes/toggle_meme_favorite_use_case.h"

#include "core/exceptions/use_case_guard.h"

namespace vintorra {

QCoro::Task<Result<bool>> ToggleMemeFavoriteUseCase::execute(QString itemId) {
    // Trimming serves only this test; the id is sent as given. A success holding false is a valid
    // answer, not a failure.
    if (itemId.trimmed().isEmpty())
        co_return Result<bool>::failure(ValidationException(QStringLiteral("ID элемента не может быть пустым")));
    co_return co_await guardResult<bool>(QStringLiteral("Непредвиденная ошибка при переключении избранного: "),
                                         [&]() -> QCoro::Task<bool> { co_return co_await m_repository.toggleFavorite(itemId); });
}

} // namespace vintorra
