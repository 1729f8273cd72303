/*
 * Holds the state of one open thread and swaps its message list as threads open and close. Opening
 * stores the ids and root message, builds a list from the source if there is one, then tells the
 * callbacks and the bus. A right-panel event of another type leads back into closing, so the panel
 * and this state move together. The visibility flag outlives single threads and decides whether a
 * new list starts active.
 */
#include "presentation/providers/thread_provider.h"

#include "domain/events/conversation_events.h"
#include "domain/events/right_panel_events.h"
#include "presentation/providers/conversations/conversation_message_list.h"

#include <algorithm>

namespace vintorra {

ThreadProvider::ThreadProvider(EventBus &bus, MarkAttentionSeen markAttentionSeen, ThreadMessageListSource *lists,
                               QObject *parent)
    : QObject(parent), m_bus(bus), m_markAttentionSeen(std::move(markAttentionSeen)), m_lists(lists) {
    m_rightPanelSub = bus.on<RightPanelOpenedEvent>(this, [this](const RightPanelOpenedEvent &event) {
        if (event.type != RightPanelType::thread) closeThread();
    });
}

ThreadProvider::~ThreadProvider() { dropMessages(); }

QObject *ThreadProvider::threadMessagesObject() const { return m_messages ? m_messages->viewObject() : nullptr; }

// Disposes the list before freeing it. With no list it does nothing, so the destructor can run it
// again after dispose().
void ThreadProvider::dropMessages() {
    if (!m_messages) return;
    m_messages->dispose();
    m_messages.reset();
}

void ThreadProvider::openThread(const QString &threadId, const QString &parentConversationId,
                                const Message &rootMessage, std::optional<qint64> rootReplyCount) {
    // Opening the thread that is already open changes nothing: its list, parent and root message
    // stay as they are.
    if (m_threadId == threadId) return;
    dropMessages();
    m_threadId = threadId;
    m_parentConversationId = parentConversationId;
    m_rootMessage = rootMessage;
    if (m_lists) {
        m_messages = m_lists->create();
        m_messages->setCurrentConversation(threadId);
        if (m_seen) m_messages->activate();
        // A root with 5 replies passes 4.
        if (rootReplyCount) m_messages->markAsRead(threadId, *rootReplyCount - 1);
    }
    if (m_markAttentionSeen) m_markAttentionSeen(threadId);
    m_bus.emit(AttentionSeenEvent(threadId));
    if (m_onActiveThreadChanged) m_onActiveThreadChanged(threadId);
    // Comes back to this object's own subscription, which ignores the thread type and so leaves
    // the new thread open.
    m_bus.emit(RightPanelOpenedEvent(RightPanelType::thread));
    m_bus.emit(ThreadOpenedEvent(threadId, parentConversationId));
    Q_EMIT threadChanged();
}

void ThreadProvider::setSeen(bool seen) {
    if (seen == m_seen) return;
    m_seen = seen;
    if (!m_messages) return;
    if (seen) m_messages->activate();
    else m_messages->deactivate();
}

void ThreadProvider::closeThread() {
    if (!m_threadId) return;
    // Runs while the old id is still set; openThread calls it after storing the new one.
    if (m_onActiveThreadChanged) m_onActiveThreadChanged(std::nullopt);
    m_threadId.reset();
    m_parentConversationId.reset();
    m_rootMessage.reset();
    dropMessages();
    Q_EMIT threadChanged();
}

void ThreadProvider::updateThreadPanelWidth(double delta) {
    // A positive delta narrows the panel: from 400, a delta of 50 gives 350, while -500 would give
    // 900 and is held at 800.
    m_panelWidth = std::clamp(m_panelWidth - delta, kMinPanelWidth, kMaxPanelWidth);
    Q_EMIT threadPanelWidthChanged();
}

std::optional<Conversation> ThreadProvider::threadConversation(const QString &spaceId, const QString &title,
                                                              const QDateTime &createdAt) const {
    if (!m_threadId) return std::nullopt;
    Conversation c;
    c.id = *m_threadId;
    c.spaceId = spaceId;
    c.name = title;
    c.type = ConversationType::thread;
    c.parentId = m_parentConversationId;
    c.createdAt = createdAt;
    return c;
}

void ThreadProvider::dispose() {
    m_rightPanelSub.cancel();
    dropMessages();
}

} // namespace vintorra
