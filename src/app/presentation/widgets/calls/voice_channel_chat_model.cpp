#include "presentation/widgets/calls/voice_channel_chat_model.h"

#include "core/di/service_locator.h"
#include "presentation/providers/conversations_provider.h"
#include "presentation/providers/messages/message_list_factory.h"
#include "presentation/providers/messages/messages_provider.h"

namespace vintorra {

VoiceChannelChatModel::VoiceChannelChatModel(QObject *parent)
    : VoiceChannelChatModel(ServiceLocator::instance().find<MessageListFactory>(),
                            ServiceLocator::instance().find<ConversationsProvider>(), parent) {}

VoiceChannelChatModel::VoiceChannelChatModel(const MessageListFactory *lists, ConversationsProvider *conversations,
                                             QObject *parent)
    : QObject(parent), m_lists(lists), m_conversations(conversations) {}

VoiceChannelChatModel::~VoiceChannelChatModel() {
    if (m_list) m_list->dispose();
}

void VoiceChannelChatModel::setConversationId(const QString &id) {
    if (m_conversationId == id) return;
    m_conversationId = id;
    // A list of another channel is not this page's chat.
    if (m_list) {
        m_list->dispose();
        m_list.reset();
    }
    m_open = false;
    Q_EMIT changed();
}

QObject *VoiceChannelChatModel::messagesObject() const { return m_list.get(); }

void VoiceChannelChatModel::toggle() {
    if (m_conversationId.isEmpty()) return;
    if (!m_list && m_lists) {
        m_list = m_lists->createVoiceChannelList();
        std::optional<Conversation> channel;
        if (m_conversations)
            for (const Conversation &listed : m_conversations->voiceChannels())
                if (listed.id == m_conversationId) channel = listed;
        if (channel) {
            MessagesProvider::Selection selection;
            selection.lastReadIndex = channel->lastReadIndex;
            m_list->setSelectedConversation(channel, selection);
        } else {
            m_list->setCurrentConversation(m_conversationId);
        }
        m_list->activate();
    }
    m_open = !m_open && m_list != nullptr;
    Q_EMIT changed();
}

void VoiceChannelChatModel::close() {
    if (!m_open) return;
    m_open = false;
    Q_EMIT changed();
}

} // namespace vintorra
