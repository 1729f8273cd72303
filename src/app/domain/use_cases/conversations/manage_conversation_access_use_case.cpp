/*
 * Checks the four texts in a fixed order, then awaits the repository's access change through
 * guardResult; the first broken rule decides the message.
 */
#include "domain/use_cases/conversations/manage_conversation_access_use_case.h"

#include "core/exceptions/use_case_guard.h"

namespace vintorra {

QCoro::Task<Result<void>> ManageConversationAccessUseCase::execute(QString action, QString conversationId, QString subjectId, QString subjectType) {
    if (conversationId.isEmpty()) co_return Result<void>::failure(ValidationException(QStringLiteral("conversation_id is required")));
    // The match is exact and case-sensitive, so "add" is refused.
    if (action != QLatin1String("ADD") && action != QLatin1String("REMOVE")) co_return Result<void>::failure(ValidationException(QStringLiteral("action must be ADD or REMOVE")));
    if (subjectType != QLatin1String("user") && subjectType != QLatin1String("tag")) co_return Result<void>::failure(ValidationException(QStringLiteral("subject_type must be user or tag")));
    if (subjectId.isEmpty()) co_return Result<void>::failure(ValidationException(QStringLiteral("subject_id is required")));
    // The lambda may capture by reference because the by-value parameters live in this coroutine's
    // frame until the awaited call ends.
    co_return co_await guardResult<void>(QStringLiteral("Unexpected error managing conversation access: "), [&] { return m_repository.manageConversationAccess(action, conversationId, subjectId, subjectType); });
}

} // namespace vintorra
