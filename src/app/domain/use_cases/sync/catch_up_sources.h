#pragma once

#include "core/exceptions/result.h"
#include "domain/entities/conversation.h"
#include "domain/entities/conversation_sync_result.h"
#include "domain/entities/direct_chat.h"
#include "domain/entities/space.h"
#include "domain/entities/thread_info.h"

#include <functional>

#include <qcoro/qcorotask.h>

namespace vintorra {

// The reads a state catch-up makes, each the `execute` of another feature's use case: the space
// list (LoadSpacesUseCase), and per space the changed conversations since a watermark
// (SyncConversationsUseCase), the full conversation list of the given types
// (LoadConversationsUseCase), the direct chats (LoadDirectChatsUseCase) and the pinned or unread
// threads (GetPinnedThreadsUseCase with "pinned" or "unread"). The registry wires the use cases in;
// a feature not built yet answers with nothing to catch up (noConversationFeature).
struct CatchUpSources {
    std::function<QCoro::Task<Result<QList<Space>>>()> loadSpaces;
    std::function<QCoro::Task<Result<ConversationSyncResult>>(QString spaceId, QString since)> syncConversations;
    std::function<QCoro::Task<Result<QList<Conversation>>>(QString spaceId, QStringList types)> loadConversations;
    std::function<QCoro::Task<Result<QList<DirectChat>>>(QString spaceId)> loadDirectChats;
    std::function<QCoro::Task<Result<QList<ThreadInfo>>>(QString filter, QString spaceId)> getThreads;

    // Conversation reads that find nothing, until the conversations feature plugs in its use cases.
    static CatchUpSources noConversationFeature(std::function<QCoro::Task<Result<QList<Space>>>()> loadSpaces);
};

} // namespace vintorra
