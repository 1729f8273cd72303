/*
 * Awaits one repository sync call through guardResult, passing kLimit as the page size; the
 * watermark goes on as given, without a format check.
 */
#include "domain/use_cases/conversations/sync_conversations_use_case.h"

#include "core/exceptions/use_case_guard.h"

namespace vintorra {

QCoro::Task<Result<ConversationSyncResult>> SyncConversationsUseCase::execute(QString spaceId, QString updatedSince) {
    co_return co_await guardResult<ConversationSyncResult>(QStringLiteral("Unexpected error syncing conversations: "), [&] { return m_repository.syncConversations(spaceId, updatedSince, kLimit); });
}

} // namespace vintorra
