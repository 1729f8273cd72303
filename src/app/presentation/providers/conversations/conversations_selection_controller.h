#pragma once

#include "domain/entities/conversation.h"
#include "domain/entities/direct_chat.h"
#include "presentation/providers/conversations/record_list.h"

#include <QDateTime>
#include <QHash>
#include <QSet>

#include <optional>

namespace vintorra {

// What clearing a conversation's counters found before it cleared them.
struct CounterClearResult {
    qint64 attentionCount = 0;  // replies plus reactions
    qint64 attentionCursorMsgIndex = 0;
    bool hasAttention = false;
};

// The answer of ConversationsSelectionController::selectConversation.
struct ConversationSelectionResult {
    bool found = false;
    Conversation conversation;
    bool persist = false;  // store the id as the space's last conversation
    bool shouldLoadMessages = false;
    std::optional<qint64> aroundMsgIndex;
    qint64 attentionCount = 0;
    qint64 attentionCursorMsgIndex = 0;
    QSet<QString> unreadThreadIds;
};

// Lookups and the selection rule over the conversation lists; keeps nothing of its own.
class ConversationsSelectionController {
public:
    ConversationsSelectionController() = delete;

    // A chat or channel with attention always opens its messages (around the attention when the
    // clear found some); a direct chat opens them only when asked.
    static ConversationSelectionResult selectConversation(const CounterClearResult &cleared, const QString &conversationId,
                                                          const RecordList<Conversation> &conversations,
                                                          const RecordList<DirectChat> &directChats,
                                                          bool shouldLoadMessages,
                                                          const QHash<QString, QSet<QString>> &unreadThreads,
                                                          const QDateTime &now);

    // Chats and channels first, then direct chats (in their conversation form).
    static std::optional<Conversation> findById(const RecordList<Conversation> &conversations,
                                                const RecordList<DirectChat> &directChats, const QString &id,
                                                const QDateTime &now);
    // The first chat or channel, else the first direct chat, else none.
    static std::optional<Conversation> firstAvailable(const RecordList<Conversation> &conversations,
                                                      const RecordList<DirectChat> &directChats, const QDateTime &now);
    static bool isPendingConversation(const QString &id) { return id.startsWith(DirectChat::kPendingPrefix); }
    static QString pendingPeerId(const QString &id) { return id.mid(DirectChat::kPendingPrefix.size()); }
    // A thread opened from a search hit that is in no list: named "Thread", of its space, counters 0.
    static Conversation adHocThreadConversation(const QString &id, const QString &spaceId, const QDateTime &now);
};

} // namespace vintorra
