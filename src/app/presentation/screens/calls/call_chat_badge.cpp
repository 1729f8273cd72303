#include "presentation/screens/calls/call_chat_badge.h"

#include "core/di/service_locator.h"
#include "data/datasources/websocket/message_frame_decoder.h"
#include "presentation/providers/calls/rtc_provider.h"
#include "presentation/providers/conversations_provider.h"

#include <QDebug>

#include <algorithm>

namespace vintorra {

CallChatBadge::CallChatBadge(QObject *parent)
    : CallChatBadge(ServiceLocator::instance().find<MessageFrameDecoder>(), ServiceLocator::instance().find<RtcProvider>(),
                    ServiceLocator::instance().find<ConversationsProvider>(), parent) {}

CallChatBadge::CallChatBadge(MessageFrameDecoder *frames, RtcProvider *calls, ConversationsProvider *conversations,
                             QObject *parent)
    : QObject(parent), m_calls(calls), m_conversations(conversations) {
    if (frames) {
        connect(frames, &MessageFrameDecoder::threadUpdated, this, &CallChatBadge::onThreadUpdated);
        connect(frames, &MessageFrameDecoder::conversationMessageArrived, this, &CallChatBadge::onMessageArrived);
    }
    if (calls) connect(calls, &RtcProvider::callChanged, this, &CallChatBadge::registerRoomThread);
}

void CallChatBadge::setConversationId(const QString &id) {
    if (m_conversationId == id) return;
    m_conversationId = id;
    Q_EMIT changed();
}

void CallChatBadge::setChatOpen(bool open) {
    if (m_chatOpen == open) return;
    m_chatOpen = open;
    Q_EMIT changed();
}

void CallChatBadge::clear() {
    if (m_count == 0) return;
    m_count = 0;
    Q_EMIT changed();
}

void CallChatBadge::rememberRoomThread() {
    if (m_threadConversationId || !m_calls) return;
    const std::optional<RtcRoom> &room = m_calls->currentRoom();
    if (room && room->callThreadConversationId && !room->callThreadConversationId->isEmpty())
        m_threadConversationId = room->callThreadConversationId;
}

void CallChatBadge::registerRoomThread() {
    if (m_threadConversationId) return;
    rememberRoomThread();
    if (m_threadConversationId && m_conversations) m_conversations->registerKnownThreadConversation(*m_threadConversationId);
}

void CallChatBadge::onThreadUpdated(const MessageThreadFrame &frame) {
    rememberRoomThread();
    if (m_conversationId.isEmpty() || frame.conversationId != m_conversationId) return;
    if (!m_threadConversationId) m_threadConversationId = frame.thread.threadId;
    qDebug().noquote() << "🏷️ CallChat badge: message.update matched, unread=" << frame.thread.unreadCount
                       << ", threadId=" << m_threadConversationId.value_or(QString());
    if (m_chatOpen) return;
    const int unread = int(std::clamp<qint64>(frame.thread.unreadCount, 0, 1 << 30));
    if (unread == m_count) return;
    m_count = unread;
    Q_EMIT changed();
}

void CallChatBadge::onMessageArrived(const IncomingMessageFrame &frame) {
    rememberRoomThread();
    if (!m_threadConversationId || frame.conversationId != *m_threadConversationId || m_chatOpen) return;
    const std::optional<User> me = m_calls ? m_calls->currentUser() : std::nullopt;
    if (me && frame.authorId == me->userId) return;
    ++m_count;
    Q_EMIT changed();
}

} // namespace vintorra
