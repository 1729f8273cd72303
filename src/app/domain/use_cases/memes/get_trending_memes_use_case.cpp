/*
 * Loads one page of trending memes through the repository, with guardResult turning failures into
 * a Result.
 */
#include "domain/use_cases/memes/get_trending_memes_use_case.h"

#include "core/exceptions/use_case_guard.h"

namespace vintorra {

QCoro::Task<Result<MemePageResult>> GetTrendingMemesUseCase::execute(QString contentType, int page) {
    // The page number goes on unchecked, zero and negatives included.
    co_return co_await guardResult<MemePageResult>(
        QStringLiteral("Непредвиденная ошибка при загрузке трендов: "),
        [&]() -> QCoro::Task<MemePageResult> { co_return co_await m_repository.getTrending(contentType, page); });
}

} // namespace vintorra
