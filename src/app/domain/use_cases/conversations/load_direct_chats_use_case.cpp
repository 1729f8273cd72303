/*
 * Awaits the repository's direct chats for one space through guardResult; an empty space id isn't
 * caught here.
 */
#include "domain/use_cases/conversations/load_direct_chats_use_case.h"

#include "core/exceptions/use_case_guard.h"

namespace vintorra {

QCoro::Task<Result<QList<DirectChat>>> LoadDirectChatsUseCase::execute(QString spaceId) {
    co_return co_await guardResult<QList<DirectChat>>(QStringLiteral("Unexpected error loading direct chats: "), [&] { return m_repository.loadDirectChats(spaceId); });
}

} // namespace vintorra
