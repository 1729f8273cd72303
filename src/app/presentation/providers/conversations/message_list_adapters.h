#pragma once

#include "presentation/providers/conversations/conversation_message_list.h"
#include "presentation/providers/messages/message_conversation_link.h"

#include <QPointer>

#include <memory>

namespace vintorra {

class ConversationCounterCoordinator;
class ConversationsProvider;
class MessageListFactory;
class MessagesProvider;

// The messages area's list as the conversation state sees it: the registry's list of the selected
// conversation, or an open thread's own list (owned here and disposed with the thread).
class ConversationMessageListAdapter final : public ConversationMessageList {
public:
    explicit ConversationMessageListAdapter(MessagesProvider &list);
    explicit ConversationMessageListAdapter(std::unique_ptr<MessagesProvider> owned);
    ~ConversationMessageListAdapter() override;

    void setSelectedConversation(const Selection &selection) override;
    void updateUnreadThreadIds(const QSet<QString> &threadIds) override;
    void handleIncomingReactionAttention(qint64 msgIndex) override;
    void handleReactionAttentionRemoved() override;
    bool isActive() const override;
    void setCurrentConversation(const QString &conversationId) override;
    void activate() override;
    void deactivate() override;
    void markAsRead(const QString &conversationId, qint64 index) override;
    void dispose() override;
    QObject *viewObject() override;

private:
    std::unique_ptr<MessagesProvider> m_owned;
    MessagesProvider *m_list;
};

// Each opened thread gets a list of its own from the messages area's factory.
class ThreadMessageListsFromFactory final : public ThreadMessageListSource {
public:
    explicit ThreadMessageListsFromFactory(const MessageListFactory &factory) : m_factory(factory) {}
    std::unique_ptr<ConversationMessageList> create() override;

private:
    const MessageListFactory &m_factory;
};

// What the main message list asks of the conversation state, answered by the lists' holder and its
// counters.
class ConversationsMessageLink final : public MessageConversationLink {
public:
    ConversationsMessageLink(ConversationsProvider &conversations, ConversationCounterCoordinator &counters);

    void clearCountersIfActive() override;
    void handleAttentionSeen(const QString &conversationId) override;
    QCoro::Task<std::optional<Conversation>> createDirectConversation(QString name, QString peerUserId,
                                                                       QString spaceId) override;
    QString errorText() const override;
    void selectConversation(const QString &conversationId, bool shouldLoadMessages) override;
    void markCompanionDeleted(const QString &conversationId) override;

private:
    QPointer<ConversationsProvider> m_conversations;
    QPointer<ConversationCounterCoordinator> m_counters;
};

} // namespace vintorra
