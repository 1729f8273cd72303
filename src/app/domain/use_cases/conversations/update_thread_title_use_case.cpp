/*
 * Refuses an empty thread id or a blank title, then awaits the repository's title change through
 * guardResult.
 */
#include "domain/use_cases/conversations/update_thread_title_use_case.h"

#include "core/exceptions/use_case_guard.h"

namespace vintorra {

QCoro::Task<Result<void>> UpdateThreadTitleUseCase::execute(QString threadId, QString title) {
    if (threadId.isEmpty()) co_return Result<void>::failure(ValidationException(QStringLiteral("thread_id is required")));
    // The id is checked first, so this message appears only when the thread id is present.
    if (title.trimmed().isEmpty()) co_return Result<void>::failure(ValidationException(QStringLiteral("Название треда не может быть пустым")));
    co_return co_await guardResult<void>(QStringLiteral("Unexpected error updating thread title: "), [&] { return m_repository.updateThreadTitle(threadId, title.trimmed()); });
}

} // namespace vintorra
