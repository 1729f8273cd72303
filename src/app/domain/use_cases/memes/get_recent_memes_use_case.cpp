/*
 * Loads recently used memes through the repository, with guardResult turning failures into a
 * Result.
 */
#include "domain/use_cases/memes/get_recent_memes_use_case.h"

#include "core/exceptions/use_case_guard.h"

namespace vintorra {

QCoro::Task<Result<QList<ContentItem>>> GetRecentMemesUseCase::execute(QString contentType) {
    // No limit is passed, so the list's length is decided behind getRecent().
    co_return co_await guardResult<QList<ContentItem>>(
        QStringLiteral("Непредвиденная ошибка при загрузке недавних мемов: "),
        [&]() -> QCoro::Task<QList<ContentItem>> { co_return co_await m_repository.getRecent(contentType); });
}

} // namespace vintorra
