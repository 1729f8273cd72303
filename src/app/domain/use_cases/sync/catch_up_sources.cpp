/*
 * Builds a set of catch-up reads in which only the space list is real. The other four succeed at
 * once with empty data, so a catch-up can run its usual path without special cases for them.
 */
#include "domain/use_cases/sync/catch_up_sources.h"

namespace vintorra {

CatchUpSources CatchUpSources::noConversationFeature(std::function<QCoro::Task<Result<QList<Space>>>()> loadSpaces) {
    CatchUpSources sources;
    sources.loadSpaces = std::move(loadSpaces);
    sources.syncConversations = [](QString, QString) -> QCoro::Task<Result<ConversationSyncResult>> {
        // A success rather than a failure, because a failed sync would send the catch-up into a
        // full resync.
        co_return Result<ConversationSyncResult>::success({});
    };
    sources.loadConversations = [](QString, QStringList) -> QCoro::Task<Result<QList<Conversation>>> {
        co_return Result<QList<Conversation>>::success({});
    };
    sources.loadDirectChats = [](QString) -> QCoro::Task<Result<QList<DirectChat>>> {
        co_return Result<QList<DirectChat>>::success({});
    };
    sources.getThreads = [](QString, QString) -> QCoro::Task<Result<QList<ThreadInfo>>> {
        co_return Result<QList<ThreadInfo>>::success({});
    };
    return sources;
}

} // namespace vintorra
