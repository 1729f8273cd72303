#pragma once

#include "core/events/event_bus.h"
#include "domain/entities/conversation.h"
#include "domain/entities/direct_chat.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

namespace vintorra {

class ConversationsProvider;
class ConversationsSyncedEvent;

// Brings the current space's lists into ConversationsProvider and keeps them current: one load per
// space with its generation (an overtaken load, or one from before a sign-out, drops what it brings
// after every wait), the pinned and unread threads after it, the selection a load leaves, forced
// reloads asked by events (a burst in one turn is one reload; one asked during a load runs after it),
// the second try for a direct chat the service has not listed yet, and the catch-up pages merged
// into the lists. One per holder, created by it; its coroutines check the holder, never themselves.
class ConversationListLoader {
public:
    explicit ConversationListLoader(ConversationsProvider &provider);

    QCoro::Task<> loadConversations(QString spaceId, bool force);
    // A forced reload of the current space, in a later turn; a space that is not current is skipped.
    void scheduleReload(const QString &spaceId);
    // Reloads the space (when current) and, if the direct chat is still missing, once more later.
    QCoro::Task<> reloadUntilDirectChatListed(QString spaceId, std::optional<QString> conversationId);
    // A conversation or direct chat joined the lists between loads (an own creation, a "created"
    // frame). A catch-up page or list read before it existed must not drop it; a load under way
    // answers with the list as it was before it, so another load follows.
    void noteAdded(const QString &conversationId);
    // Loads still running drop their outcome.
    void clear();
    void dispose();

private:
    QCoro::Task<> loadPinnedThreadsForSpace(QString spaceId);
    QCoro::Task<> updateSelectionAfterLoad();
    void applySelectionAfterLoad(const std::optional<QString> &storedId);
    // `addedDuringLoad`: conversations appended while this load ran; the load's list was read before
    // they existed, so those it lacks stay (the reload queued by their arrival settles them).
    void applyLoadedConversations(const QList<Conversation> &loaded, const QSet<QString> &addedDuringLoad);
    // The same for direct chats: those of `createdHere` the list lacks stay (pending ones always do).
    void applyLoadedDirectChats(const QList<DirectChat> &loaded, const QSet<QString> &createdHere);
    void handleIncrementalSync(const ConversationsSyncedEvent &event);

    ConversationsProvider &m_provider;
    // Conversations and direct chats added here since the last full load, and of those the ones
    // added while the running load was under way.
    QSet<QString> m_addedSinceLoad;
    QSet<QString> m_addedDuringLoad;
    // Bumped by every load and by clear: an overtaken load drops its outcome.
    quint64 m_generation = 0;
    bool m_reloadQueued = false;     // a forced reload asked while a load ran
    bool m_reloadScheduled = false;  // a forced reload waits for the next turn
    Subscription m_loadedSub;
    Subscription m_directLoadedSub;
    Subscription m_pinnedLoadedSub;
    Subscription m_syncedSub;
    Subscription m_createdByCallSub;
};

} // namespace vintorra
