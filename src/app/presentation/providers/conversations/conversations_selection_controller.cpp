/*
 * Looks up conversations and works out the outcome of a selection purely from the lists, counters
 * and time passed in. Direct chats are turned into a Conversation on the way out, so callers
 * handle one type whichever list had the match.
 */
#include "presentation/providers/conversations/conversations_selection_controller.h"

namespace vintorra {

ConversationSelectionResult ConversationsSelectionController::selectConversation(
    const CounterClearResult &cleared, const QString &conversationId, const RecordList<Conversation> &conversations,
    const RecordList<DirectChat> &directChats, bool shouldLoadMessages,
    const QHash<QString, QSet<QString>> &unreadThreads, const QDateTime &now) {
    ConversationSelectionResult result;
    // A cursor of 0 means no position. With attention and cursor 40 the messages open around 40;
    // with cursor 0, or without attention, the value stays empty.
    const std::optional<qint64> around =
        cleared.hasAttention && cleared.attentionCursorMsgIndex > 0 ? std::optional(cleared.attentionCursorMsgIndex)
                                                                     : std::nullopt;
    if (const qsizetype row = conversations.indexOf(conversationId); row >= 0) {
        result.conversation = conversations.at(row);
        // A count or a cursor is enough by itself: count 0 with cursor 7 loads the messages even
        // when the caller did not ask for it.
        result.shouldLoadMessages =
            shouldLoadMessages || cleared.attentionCount >= 1 || cleared.attentionCursorMsgIndex >= 1;
    } else if (const qsizetype chat = directChats.indexOf(conversationId); chat >= 0) {
        result.conversation = directChats.at(chat).toConversation(now);
        result.shouldLoadMessages = shouldLoadMessages;
    } else {
        // For an id in neither list, found and persist stay false and the other fields keep their
        // defaults, so check found before using them.
        return result;
    }
    // Filled in for direct chats too, even when their messages are not to be loaded.
    result.aroundMsgIndex = around;
    result.attentionCount = cleared.attentionCount;
    result.attentionCursorMsgIndex = cleared.attentionCursorMsgIndex;
    result.unreadThreadIds = unreadThreads.value(conversationId);
    result.found = true;
    result.persist = true;
    return result;
}

std::optional<Conversation> ConversationsSelectionController::findById(const RecordList<Conversation> &conversations,
                                                                       const RecordList<DirectChat> &directChats,
                                                                       const QString &id, const QDateTime &now) {
    if (const qsizetype row = conversations.indexOf(id); row >= 0) return conversations.at(row);
    if (const qsizetype row = directChats.indexOf(id); row >= 0) return directChats.at(row).toConversation(now);
    return std::nullopt;
}

// Takes the first entry in list order without looking at its state, so a pending direct chat can
// be the answer when there are no conversations.
std::optional<Conversation> ConversationsSelectionController::firstAvailable(const RecordList<Conversation> &conversations,
                                                                             const RecordList<DirectChat> &directChats,
                                                                             const QDateTime &now) {
    if (!conversations.isEmpty()) return conversations.first();
    if (!directChats.isEmpty()) return directChats.first().toConversation(now);
    return std::nullopt;
}

// Fields not set here keep the defaults of Conversation.
Conversation ConversationsSelectionController::adHocThreadConversation(const QString &id, const QString &spaceId,
                                                                      const QDateTime &now) {
    Conversation c;
    c.id = id;
    c.spaceId = spaceId;
    c.name = QStringLiteral("Thread");
    c.type = ConversationType::thread;
    c.isPublic = false;
    c.isDirect = false;
    c.createdAt = now;
    return c;
}

} // namespace vintorra
