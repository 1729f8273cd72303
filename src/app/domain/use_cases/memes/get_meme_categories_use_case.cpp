/*
 * Loads meme categories through the repository, with guardResult turning failures into a Result.
 */
#include "domain/use_cases/memes/get_meme_categories_use_case.h"

#include "core/exceptions/use_case_guard.h"

namespace vintorra {

QCoro::Task<Result<QList<MemeCategory>>> GetMemeCategoriesUseCase::execute(QString contentType) {
    // The content type is not checked here; even an empty one reaches the repository.
    co_return co_await guardResult<QList<MemeCategory>>(
        QStringLiteral("Непредвиденная ошибка при загрузке категорий: "),
        [&]() -> QCoro::Task<QList<MemeCategory>> { co_return co_await m_repository.getCategories(contentType); });
}

} // namespace vintorra
