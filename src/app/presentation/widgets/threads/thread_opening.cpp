/*
 * Settles what the thread action on a message leads to. A message that already carries a thread
 * id, or that is a guest call's notice, opens its thread without suspending. Any other message
 * waits for the conversations holder to start a thread and opens it only if an id comes back.
 */
#include "presentation/widgets/threads/thread_opening.h"

#include "domain/entities/thread_root_message.h"
#include "presentation/providers/conversations_provider.h"
#include "presentation/providers/thread_provider.h"

namespace vintorra {

QCoro::Task<std::optional<QString>> openThreadOfMessage(Message message, ConversationsProvider *conversations,
                                                        ThreadProvider *threads) {
    // With either holder missing nothing happens, and the caller gets the same empty answer as
    // after success.
    if (!conversations || !threads) co_return std::nullopt;
    if (message.thread && !message.thread->threadId.isEmpty()) {
        const QString threadId = message.thread->threadId;
        conversations->clearPinnedThreadUnread(threadId);
        threads->openThread(threadId, message.conversationId, message, message.thread->replyCount);
        co_return std::nullopt;
    }
    // Tested second, so a notice that carries a thread id opens by that id, not by its own.
    if (message.isSystem && message.systemType == QLatin1String("guest_call_thread")) {
        threads->openThread(message.id, message.conversationId, message);
        co_return std::nullopt;
    }
    // Named first: GCC 12 destroys a temporary built inside a co_await expression twice.
    ThreadRootMessage rootMessage{message.id, message.conversationId, message.authorId, message.text, message.mentionDetails};
    const std::optional<QString> threadId = co_await conversations->createThread(std::move(rootMessage));
    if (!threadId) co_return QStringLiteral("Failed to create thread: ") + conversations->createErrorText();
    threads->openThread(*threadId, message.conversationId, message, 0);
    co_return std::nullopt;
}

} // namespace vintorra
