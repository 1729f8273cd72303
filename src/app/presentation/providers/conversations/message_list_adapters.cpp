/*
 * Connects the conversation state and the message lists in both directions without either side
 * including the other's interface. Going down, the adapter passes selection, read marks and
 * activation to a MessagesProvider that it either borrows or owns. Going up, the link passes
 * requests from the message list to the conversations provider and the counters, and it turns into
 * a no-op once those are destroyed.
 */
#include "presentation/providers/conversations/message_list_adapters.h"

#include "core/utils/task.h"
#include "presentation/providers/conversations/conversation_counter_coordinator.h"
#include "presentation/providers/conversations_provider.h"
#include "presentation/providers/messages/message_list_factory.h"
#include "presentation/providers/messages/messages_provider.h"

namespace vintorra {

// Borrowed list: m_owned stays empty, so the list must outlive the adapter.
ConversationMessageListAdapter::ConversationMessageListAdapter(MessagesProvider &list) : m_list(&list) {}

// m_list reads m_owned, which works because m_owned is declared first in the class and members are
// initialized in that order.
ConversationMessageListAdapter::ConversationMessageListAdapter(std::unique_ptr<MessagesProvider> owned)
    : m_owned(std::move(owned)), m_list(m_owned.get()) {}

// Defaulted here, not in the header, because the unique_ptr needs the complete MessagesProvider
// type to delete it.
ConversationMessageListAdapter::~ConversationMessageListAdapter() = default;

void ConversationMessageListAdapter::setSelectedConversation(const Selection &selection) {
    MessagesProvider::Selection s;
    s.aroundMsgIndex = selection.aroundMsgIndex;
    s.attentionCount = selection.attentionCount;
    s.attentionCursorMsgIndex = selection.attentionCursorMsgIndex;
    s.unreadThreadIds = selection.unreadThreadIds;
    // The read index comes from the conversation itself; with no conversation the field keeps its
    // default.
    if (selection.conversation) s.lastReadIndex = selection.conversation->lastReadIndex;
    m_list->setSelectedConversation(selection.conversation, s);
}

void ConversationMessageListAdapter::updateUnreadThreadIds(const QSet<QString> &threadIds) {
    m_list->updateUnreadThreadIds(threadIds);
}

void ConversationMessageListAdapter::handleIncomingReactionAttention(qint64 msgIndex) {
    m_list->handleIncomingReactionAttention(msgIndex);
}

void ConversationMessageListAdapter::handleReactionAttentionRemoved() { m_list->handleReactionAttentionRemoved(); }

bool ConversationMessageListAdapter::isActive() const { return m_list->isActive(); }

void ConversationMessageListAdapter::setCurrentConversation(const QString &conversationId) {
    m_list->setCurrentConversation(conversationId);
}

void ConversationMessageListAdapter::activate() { m_list->activate(); }

void ConversationMessageListAdapter::deactivate() { m_list->deactivate(); }

void ConversationMessageListAdapter::markAsRead(const QString &conversationId, qint64 index) {
    // The interface returns nothing, so the task is handed to spawn and the caller neither waits
    // nor learns the outcome.
    spawn(m_list->markAsRead(conversationId, index), "ConversationMessageListAdapter.markAsRead");
}

// Disposes the list but does not free it; an owned list is freed with the adapter.
void ConversationMessageListAdapter::dispose() { m_list->dispose(); }

// A borrowed pointer: for an owned list it dangles once the adapter is gone.
QObject *ConversationMessageListAdapter::viewObject() { return m_list; }

std::unique_ptr<ConversationMessageList> ThreadMessageListsFromFactory::create() {
    return std::make_unique<ConversationMessageListAdapter>(m_factory.createThreadList());
}

// Both are held as QPointer, which becomes null when the object is destroyed, so each method below
// tests its pointer first.
ConversationsMessageLink::ConversationsMessageLink(ConversationsProvider &conversations,
                                                   ConversationCounterCoordinator &counters)
    : m_conversations(&conversations), m_counters(&counters) {}

void ConversationsMessageLink::clearCountersIfActive() {
    if (m_counters) m_counters->clearCountersIfActive();
}

void ConversationsMessageLink::handleAttentionSeen(const QString &conversationId) {
    if (m_counters) m_counters->handleAttentionSeen(conversationId);
}

QCoro::Task<std::optional<Conversation>> ConversationsMessageLink::createDirectConversation(QString name, QString peerUserId,
                                                                                           QString spaceId) {
    if (!m_conversations) co_return std::nullopt;
    // The pointer is not read again after the await, so the provider going away meanwhile does not
    // matter to this frame.
    co_return co_await m_conversations->createDirectConversation(std::move(name), std::move(peerUserId), std::move(spaceId));
}

QString ConversationsMessageLink::errorText() const {
    return m_conversations ? m_conversations->createErrorText() : QString();
}

void ConversationsMessageLink::selectConversation(const QString &conversationId, bool shouldLoadMessages) {
    if (m_conversations) m_conversations->selectConversation(conversationId, shouldLoadMessages);
}

void ConversationsMessageLink::markCompanionDeleted(const QString &conversationId) {
    if (m_conversations) m_conversations->markCompanionDeleted(conversationId);
}

} // namespace vintorra
