/*
 * Keeps the unread, mention, reply and reaction counts of regular conversations and direct chats
 * in step with messages, reads, reactions and server counts. A row is looked up with find(), and a
 * copy with new counts takes its place in the provider's lists. A regular conversation derives its
 * unread count from two message indexes, while a direct chat keeps a running count. Replies and
 * reactions form a separate "attention" with its own cursor. clearAllCounters records a time that
 * holds back server counts for a while; it and reapplyClearProtection do not notify, so their
 * caller has to.
 */
#include "presentation/providers/conversations/conversation_counter_coordinator.h"

#include "domain/events/conversation_events.h"
#include "presentation/providers/conversations/conversation_message_list.h"
#include "presentation/providers/conversations_provider.h"

#include <algorithm>

namespace vintorra {

namespace {

qint64 clampCount(qint64 value) { return std::clamp<qint64>(value, 0, Conversation::kMaxCount); }

} // namespace

ConversationCounterCoordinator::ConversationCounterCoordinator(ConversationsProvider &provider, EventBus &bus,
                                                               MarkAttentionSeen markAttentionSeen, Clock &clock,
                                                               QObject *parent)
    : QObject(parent), m_provider(provider), m_bus(bus), m_markAttentionSeen(std::move(markAttentionSeen)), m_clock(clock) {
    // Reads reach handleMessageRead from two sides, this bus event and the service's read marks;
    // for a listed conversation, the same read reported twice changes nothing the second time.
    m_readSub = bus.on<MessageReadEvent>(
        this, [this](const MessageReadEvent &event) { handleMessageRead(event.conversationId, event.index); });
    m_mentionSub = bus.on<MentionReadEvent>(
        this, [this](const MentionReadEvent &event) { handleMentionRead(event.conversationId); });
}

// Voice channels are not searched, so their ids count as not found. The result is a row number,
// not a reference, and holds only until the lists change.
std::optional<ConversationCounterCoordinator::Found> ConversationCounterCoordinator::find(const QString &id) const {
    if (const qsizetype row = m_provider.m_conversations.indexOf(id); row >= 0) return Found{true, row};
    if (const qsizetype row = m_provider.m_directChats.indexOf(id); row >= 0) return Found{false, row};
    return std::nullopt;
}

bool ConversationCounterCoordinator::isSelectedAndActive(const QString &conversationId) const {
    return m_provider.isSelectedAndActive(conversationId);
}

bool ConversationCounterCoordinator::recentlyCleared(const QString &conversationId) const {
    const auto it = m_clearTimes.constFind(conversationId);
    // The window's end is exclusive: at exactly kProtectionWindow the protection is over, which
    // agrees with the pruning in clearAllCounters.
    return it != m_clearTimes.cend() && it->msecsTo(m_clock.now()) < kProtectionWindow.count();
}

void ConversationCounterCoordinator::reportAttentionSeen(const QString &conversationId) {
    if (m_markAttentionSeen) m_markAttentionSeen(conversationId);
    m_bus.emit(AttentionSeenEvent(conversationId));
}

CounterClearResult ConversationCounterCoordinator::clearAllCounters(const QString &conversationId) {
    const QDateTime now = m_clock.now();
    // Recorded before the lookup, so an id that is not listed yet is protected as well once a
    // reload brings it in.
    m_clearTimes.insert(conversationId, now);
    // Drops expired entries, so the map does not keep growing with each conversation cleared; the
    // entry just added has age 0 and stays.
    m_clearTimes.removeIf([&](const QHash<QString, QDateTime>::iterator &it) {
        return it.value().msecsTo(now) >= kProtectionWindow.count();
    });

    const auto found = find(conversationId);
    if (!found) return {};
    CounterClearResult result;
    if (found->isRegular) {
        const Conversation &c = m_provider.m_conversations.at(found->index);
        // Read from the row before it is zeroed, since the old attention is the return value.
        // Example: 2 replies and 1 reaction with cursor 45 give {3, 45, true}; unread messages are
        // not part of it.
        result = {c.replyCount + c.reactionCount, c.attentionCursorMsgIndex, c.replyCount >= 1 || c.reactionCount >= 1};
        if (c.unreadCount > 0 || c.replyCount > 0 || c.reactionCount > 0) {
            // With attention and a cursor the read index stays where it was; otherwise it moves to
            // the last message. Example: last 50, read 40, one reply with cursor 45: unread
            // becomes 0 and the read index stays 40; without the reply it becomes 50.
            const bool keepReadMark = result.hasAttention && c.attentionCursorMsgIndex > 0;
            m_provider.replaceConversationAt(found->index,
                                             c.copyWith({.unreadCount = 0,
                                                         .mentionCount = 0,
                                                         .lastReadIndex = keepReadMark ? c.lastReadIndex : c.lastMessageIndex,
                                                         .replyCount = 0,
                                                         .reactionCount = 0,
                                                         .attentionCursorMsgIndex = 0}));
        }
    } else {
        const DirectChat &chat = m_provider.m_directChats.at(found->index);
        result = {chat.replyCount + chat.reactionCount, chat.attentionCursorMsgIndex,
                  chat.replyCount >= 1 || chat.reactionCount >= 1};
        if (chat.unreadCount > 0 || chat.replyCount > 0 || chat.reactionCount > 0)
            m_provider.replaceDirectChatAt(found->index, chat.copyWith({.unreadCount = 0,
                                                                         .replyCount = 0,
                                                                         .reactionCount = 0,
                                                                         .attentionCursorMsgIndex = 0}));
    }
    // Reported after the row is zeroed, so a listener that reads the counts sees them cleared.
    if (result.hasAttention) reportAttentionSeen(conversationId);
    return result;
}

// Unread counts stay, and no clear time is recorded. False means there was nothing to clear; then
// neither a report nor a notice goes out, so a report that leads back here ends at once.
bool ConversationCounterCoordinator::clearAttentionCounters(const QString &conversationId) {
    const auto found = find(conversationId);
    if (!found) return false;
    if (found->isRegular) {
        const Conversation &c = m_provider.m_conversations.at(found->index);
        if (c.replyCount < 1 && c.reactionCount < 1) return false;
        m_provider.replaceConversationAt(found->index,
                                         c.copyWith({.replyCount = 0, .reactionCount = 0, .attentionCursorMsgIndex = 0}));
    } else {
        const DirectChat &chat = m_provider.m_directChats.at(found->index);
        if (chat.replyCount < 1 && chat.reactionCount < 1) return false;
        m_provider.replaceDirectChatAt(found->index,
                                       chat.copyWith({.replyCount = 0, .reactionCount = 0, .attentionCursorMsgIndex = 0}));
    }
    reportAttentionSeen(conversationId);
    return true;
}

void ConversationCounterCoordinator::clearCountersIfActive() {
    const auto &selected = m_provider.m_selected;
    // Being selected is not enough: while the message list is inactive, the attention stays.
    if (!selected || !m_provider.m_messages.isActive()) return;
    if (clearAttentionCounters(selected->id)) m_provider.notifyListeners();
}

void ConversationCounterCoordinator::handleAttentionSeen(const QString &conversationId) {
    if (clearAttentionCounters(conversationId)) m_provider.notifyListeners();
}

// Zeroes replies and reactions again for conversations cleared within the window, in case the
// lists have since been given older counts. Unread counts are untouched.
void ConversationCounterCoordinator::reapplyClearProtection() {
    for (auto it = m_clearTimes.cbegin(); it != m_clearTimes.cend(); ++it) {
        if (!recentlyCleared(it.key())) continue;
        const auto found = find(it.key());
        if (!found) continue;
        if (found->isRegular) {
            const Conversation &c = m_provider.m_conversations.at(found->index);
            if (c.replyCount >= 1 || c.reactionCount >= 1)
                m_provider.replaceConversationAt(
                    found->index, c.copyWith({.replyCount = 0, .reactionCount = 0, .attentionCursorMsgIndex = 0}));
        } else {
            const DirectChat &chat = m_provider.m_directChats.at(found->index);
            if (chat.replyCount >= 1 || chat.reactionCount >= 1)
                m_provider.replaceDirectChatAt(
                    found->index, chat.copyWith({.replyCount = 0, .reactionCount = 0, .attentionCursorMsgIndex = 0}));
        }
    }
}

void ConversationCounterCoordinator::handleServerUnreadCounts(const AttentionCountsFrame &counts) {
    if (isSelectedAndActive(counts.conversationId)) return;
    // Counts sent before the service learned of the clear could bring the attention back, so they
    // are ignored during the window.
    if (recentlyCleared(counts.conversationId)) return;
    const auto found = find(counts.conversationId);
    if (!found) return;
    // Without replies or reactions the cursor is 0. Otherwise a positive cursor from the frame
    // wins, and a 0 leaves the current one: 2 replies with cursor 0 keep a current 30. qint64{0}
    // is spelled out because the lambda's returns must all have one type.
    auto cursorFrom = [&](qint64 current) {
        if (counts.replyCount == 0 && counts.reactionCount == 0) return qint64{0};
        return counts.attentionCursorMsgIndex > 0 ? counts.attentionCursorMsgIndex : current;
    };
    if (found->isRegular) {
        const Conversation &c = m_provider.m_conversations.at(found->index);
        m_provider.replaceConversationAt(found->index, c.copyWith({.replyCount = counts.replyCount,
                                                                   .reactionCount = counts.reactionCount,
                                                                   .attentionCursorMsgIndex = cursorFrom(c.attentionCursorMsgIndex)}));
    } else {
        const DirectChat &chat = m_provider.m_directChats.at(found->index);
        m_provider.replaceDirectChatAt(found->index,
                                       chat.copyWith({.replyCount = counts.replyCount,
                                                      .reactionCount = counts.reactionCount,
                                                      .attentionCursorMsgIndex = cursorFrom(chat.attentionCursorMsgIndex)}));
    }
    m_provider.syncSelectedConversation(counts.conversationId);
    m_provider.notifyListeners();
}

bool ConversationCounterCoordinator::handleNewMessage(const IncomingMessageFrame &message, qint64 msgIndex) {
    const std::optional<QString> me = m_provider.m_currentUserId ? m_provider.m_currentUserId() : std::nullopt;
    const auto found = find(message.conversationId);
    // False tells the realtime handler that the lists do not know the conversation, and it then
    // considers a reload.
    if (!found) return false;
    const bool own = me && message.authorId == me;
    const bool active = isSelectedAndActive(message.conversationId);
    if (found->isRegular) {
        const Conversation &c = m_provider.m_conversations.at(found->index);
        // Viewing the conversation or writing the message counts as reading up to it. Otherwise
        // unread is the distance from the last read index: message 43 after read index 40 gives 3,
        // and the same message delivered twice still gives 3.
        const qint64 readIndex = active || own ? msgIndex : c.lastReadIndex;
        const qint64 mentions = c.mentionCount + (me && !own && message.mentionsUser(*me) ? 1 : 0);
        m_provider.replaceConversationSoon(found->index, c.copyWith({.unreadCount = clampCount(msgIndex - readIndex),
                                                                     .mentionCount = mentions,
                                                                     .lastMessageIndex = msgIndex,
                                                                     .lastReadIndex = readIndex}));
    } else {
        const DirectChat &chat = m_provider.m_directChats.at(found->index);
        // No index is compared for a direct chat; its count simply grows by one per message.
        m_provider.replaceDirectChatSoon(found->index, chat.copyWith({.unreadCount = active || own ? 0 : chat.unreadCount + 1}));
    }
    // The counters are exact at once (a read mark that follows works on them); the lists' rows and
    // listeners hear of a burst once a frame.
    m_provider.syncSelectedConversation(message.conversationId);
    return true;
}

void ConversationCounterCoordinator::handleReactionAttention(const QString &conversationId, qint64 msgIndex) {
    if (isSelectedAndActive(conversationId)) return;
    const auto found = find(conversationId);
    if (!found) return;
    // The cursor points at the earliest message with attention, and 0 stands for none: for a
    // reaction on message 25, a current 30 becomes 25, a current 0 becomes 25 too, and a current
    // 20 stays.
    auto cursorWith = [&](qint64 current) { return current == 0 ? msgIndex : std::min(current, msgIndex); };
    if (found->isRegular) {
        const Conversation &c = m_provider.m_conversations.at(found->index);
        m_provider.replaceConversationAt(found->index, c.copyWith({.reactionCount = c.reactionCount + 1,
                                                                   .attentionCursorMsgIndex = cursorWith(c.attentionCursorMsgIndex)}));
    } else {
        const DirectChat &chat = m_provider.m_directChats.at(found->index);
        m_provider.replaceDirectChatAt(found->index,
                                       chat.copyWith({.reactionCount = chat.reactionCount + 1,
                                                      .attentionCursorMsgIndex = cursorWith(chat.attentionCursorMsgIndex)}));
    }
    m_provider.syncSelectedConversation(conversationId);
    m_provider.notifyListeners();
}

void ConversationCounterCoordinator::handleReactionRemoval(const QString &conversationId) {
    if (isSelectedAndActive(conversationId)) return;
    const auto found = find(conversationId);
    if (!found) return;
    if (found->isRegular) {
        const Conversation &c = m_provider.m_conversations.at(found->index);
        // The floor keeps a removal for which no reaction was counted from making the count
        // negative.
        const qint64 count = std::max<qint64>(0, c.reactionCount - 1);
        m_provider.replaceConversationAt(found->index, c.copyWith({.reactionCount = count,
                                                                   .attentionCursorMsgIndex = count == 0 ? 0 : c.attentionCursorMsgIndex}));
    } else {
        const DirectChat &chat = m_provider.m_directChats.at(found->index);
        const qint64 count = std::max<qint64>(0, chat.reactionCount - 1);
        m_provider.replaceDirectChatAt(found->index,
                                       chat.copyWith({.reactionCount = count,
                                                      .attentionCursorMsgIndex = count == 0 ? 0 : chat.attentionCursorMsgIndex}));
    }
    m_provider.syncSelectedConversation(conversationId);
    m_provider.notifyListeners();
}

void ConversationCounterCoordinator::handleMessageRead(const QString &conversationId, qint64 readIndex) {
    const auto found = find(conversationId);
    if (!found) {
        // Read marks of threads arrive here too; a pinned thread's unread count is cleared
        // whatever the index.
        if (m_provider.isKnownThreadConversation(conversationId)) m_provider.clearPinnedThreadUnread(conversationId);
        return;
    }
    if (found->isRegular) {
        const Conversation &c = m_provider.m_conversations.at(found->index);
        // Read marks may arrive out of order, and an older one must not raise the unread count
        // again. An equal index passes, so the count can still be recomputed.
        if (readIndex < c.lastReadIndex) return;
        // Example: last 50 and read 47 leave 3 unread, and the mentions stay; read 50 leaves 0 and
        // clears the mentions. A mark past the last known message, say 52, gives -2, which is
        // clamped to 0.
        const qint64 unread = clampCount(c.lastMessageIndex - readIndex);
        if (unread == c.unreadCount && readIndex == c.lastReadIndex) return;
        m_provider.replaceConversationAt(found->index, c.copyWith({.unreadCount = unread,
                                                                   .mentionCount = unread == 0 ? 0 : c.mentionCount,
                                                                   .lastReadIndex = readIndex}));
    } else {
        const DirectChat &chat = m_provider.m_directChats.at(found->index);
        // The index plays no part for a direct chat: any read empties the whole count.
        if (chat.unreadCount < 1) return;
        m_provider.replaceDirectChatAt(found->index, chat.copyWith({.unreadCount = 0}));
    }
    m_provider.syncSelectedConversation(conversationId);
    m_provider.notifyListeners();
}

void ConversationCounterCoordinator::handleMentionRead(const QString &conversationId) {
    // Only regular conversations are searched, as mentions are counted for them alone. One event
    // takes off one mention, 3 to 2, and the test below stops at 0.
    const qsizetype row = m_provider.m_conversations.indexOf(conversationId);
    if (row < 0) return;
    const Conversation &c = m_provider.m_conversations.at(row);
    if (c.mentionCount <= 0) return;
    m_provider.replaceConversationAt(row, c.copyWith({.mentionCount = std::min<qint64>(c.mentionCount - 1, Conversation::kMaxCount)}));
    m_provider.syncSelectedConversation(conversationId);
    m_provider.notifyListeners();
}

void ConversationCounterCoordinator::dispose() {
    m_readSub.cancel();
    m_mentionSub.cancel();
}

} // namespace vintorra
