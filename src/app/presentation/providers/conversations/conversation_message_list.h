#pragma once

#include "domain/entities/conversation.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

namespace vintorra {

// What the conversation lists need of a message list (the messages feature's holder): the list of
// the selected conversation is told what is selected and hears attention changes; the list of an
// open thread is pointed at the thread, activated, marked read and disposed with it.
class ConversationMessageList {
public:
    struct Selection {
        std::optional<Conversation> conversation;  // none: nothing is selected
        std::optional<qint64> aroundMsgIndex;      // open around this message instead of the newest page
        qint64 attentionCount = 0;
        qint64 attentionCursorMsgIndex = 0;
        QSet<QString> unreadThreadIds;
    };

    virtual ~ConversationMessageList() = default;

    virtual void setSelectedConversation(const Selection &selection) = 0;
    virtual void updateUnreadThreadIds(const QSet<QString> &threadIds) = 0;
    // A reaction on one of the user's messages was added (at that message) or taken back while the
    // conversation is open and active.
    virtual void handleIncomingReactionAttention(qint64 msgIndex) = 0;
    virtual void handleReactionAttentionRemoved() = 0;
    // Whether its view is on screen (the counters of an active conversation stay clear).
    virtual bool isActive() const = 0;

    // Switches the list to a conversation (a thread) and loads its newest page.
    virtual void setCurrentConversation(const QString &conversationId) = 0;
    virtual void activate() = 0;
    // Its view is out of the user's sight: nothing it shows is read until it is activated again.
    virtual void deactivate() = 0;
    virtual void markAsRead(const QString &conversationId, qint64 index) = 0;
    // Ends its timers and subscriptions; nothing it started reaches the views afterwards.
    virtual void dispose() = 0;
    // What the views bind to (the message holder itself).
    virtual QObject *viewObject() = 0;
};

// Builds the independent message list of an opened thread (the messages area provides one).
class ThreadMessageListSource {
public:
    virtual ~ThreadMessageListSource() = default;
    virtual std::unique_ptr<ConversationMessageList> create() = 0;
};

// Stands in while no message list is registered: it hears everything and does nothing.
class DetachedMessageList final : public ConversationMessageList {
public:
    void setSelectedConversation(const Selection &) override {}
    void updateUnreadThreadIds(const QSet<QString> &) override {}
    void handleIncomingReactionAttention(qint64) override {}
    void handleReactionAttentionRemoved() override {}
    bool isActive() const override { return false; }
    void setCurrentConversation(const QString &) override {}
    void activate() override {}
    void deactivate() override {}
    void markAsRead(const QString &, qint64) override {}
    void dispose() override {}
    QObject *viewObject() override { return nullptr; }
};

} // namespace vintorra
