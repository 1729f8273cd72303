/*
 * Searches memes page by page, refusing a blank query before the repository is called.
 */
#include "domain/use_cases/memes/search_memes_use_case.h"

#include "core/exceptions/use_case_guard.h"

namespace vintorra {

QCoro::Task<Result<MemePageResult>> SearchMemesUseCase::execute(QString contentType, QString query, int page) {
    // Trimmed once for both the check and the request, so " cat " searches for "cat" and "   " is
    // refused.
    const QString trimmed = query.trimmed();
    if (trimmed.isEmpty())
        co_return Result<MemePageResult>::failure(ValidationException(QStringLiteral("Поисковый запрос не может быть пустым")));
    co_return co_await guardResult<MemePageResult>(
        QStringLiteral("Непредвиденная ошибка при поиске мемов: "),
        [&]() -> QCoro::Task<MemePageResult> { co_return co_await m_repository.search(contentType, trimmed, page); });
}

} // namespace vintorra
