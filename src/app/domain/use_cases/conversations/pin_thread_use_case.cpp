/*
 * Refuses an empty thread or conversation id before the repository is reached, then awaits the pin
 * through guardResult.
 */
#include "domain/use_cases/conversations/pin_thread_use_case.h"

#include "core/exceptions/use_case_guard.h"

namespace vintorra {

QCoro::Task<Result<QJsonObject>> PinThreadUseCase::execute(QString conversationId, QString threadId) {
    // One message covers both ids, so it doesn't tell which was empty.
    if (threadId.isEmpty() || conversationId.isEmpty()) co_return Result<QJsonObject>::failure(ValidationException(QStringLiteral("thread_id and conversation_id are required")));
    co_return co_await guardResult<QJsonObject>(QStringLiteral("Unexpected error pinning thread: "), [&] { return m_repository.pinThread(conversationId, threadId); });
}

} // namespace vintorra
