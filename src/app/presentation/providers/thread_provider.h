#pragma once

#include "core/events/event_bus.h"
#include "domain/entities/conversation.h"
#include "domain/entities/message.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace vintorra {

class ConversationMessageList;
class ThreadMessageListSource;

// The one thread open in the client (side panel or page): its id, its parent conversation, its root
// message and a message list of its own, independent of the selected conversation's; and the width
// of the thread side panel. Opening another thread replaces (and disposes) the previous thread's list;
// another right-hand panel opening closes the thread.
class ThreadProvider : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isOpen READ isOpen NOTIFY threadChanged)
    Q_PROPERTY(QString threadId READ threadIdText NOTIFY threadChanged)
    Q_PROPERTY(QString parentConversationId READ parentConversationIdText NOTIFY threadChanged)
    Q_PROPERTY(QObject *threadMessagesProvider READ threadMessagesObject NOTIFY threadChanged)
    Q_PROPERTY(double threadPanelWidth READ threadPanelWidth NOTIFY threadPanelWidthChanged)

public:
    static constexpr double kDefaultPanelWidth = 400;
    static constexpr double kMinPanelWidth = 300;
    static constexpr double kMaxPanelWidth = 800;

    // Tells the service the thread's attention was seen (not awaited).
    using MarkAttentionSeen = std::function<void(const QString &conversationId)>;
    using ActiveThreadChanged = std::function<void(const std::optional<QString> &threadId)>;

    // `lists` builds each opened thread's message list; without one a thread opens without a list.
    ThreadProvider(EventBus &bus, MarkAttentionSeen markAttentionSeen, ThreadMessageListSource *lists,
                   QObject *parent = nullptr);
    ~ThreadProvider() override;

    // `rootReplyCount` is the root message's thread summary count when it has one (none: no summary).
    void openThread(const QString &threadId, const QString &parentConversationId, const Message &rootMessage,
                    std::optional<qint64> rootReplyCount = std::nullopt);
    Q_INVOKABLE void closeThread();
    Q_INVOKABLE void updateThreadPanelWidth(double delta);
    // Whether the user can see the open thread (the window is in front): its list marks what it
    // shows read only then. Holds for threads opened later too.
    void setSeen(bool seen);
    void setOnActiveThreadChanged(ActiveThreadChanged callback) { m_onActiveThreadChanged = std::move(callback); }
    void dispose();

    const std::optional<QString> &threadId() const { return m_threadId; }
    const std::optional<QString> &parentConversationId() const { return m_parentConversationId; }
    const std::optional<Message> &rootMessage() const { return m_rootMessage; }
    ConversationMessageList *threadMessages() const { return m_messages.get(); }
    double threadPanelWidth() const { return m_panelWidth; }

    // The open thread as the message panel shows it: a thread of `spaceId` (the space, never the
    // parent conversation's id) under its parent, named `title`, every counter 0. None when closed.
    std::optional<Conversation> threadConversation(const QString &spaceId, const QString &title,
                                                   const QDateTime &createdAt) const;

    bool isOpen() const { return m_threadId.has_value(); }
    QString threadIdText() const { return m_threadId.value_or(QString()); }
    QString parentConversationIdText() const { return m_parentConversationId.value_or(QString()); }
    QObject *threadMessagesObject() const;

Q_SIGNALS:
    void threadChanged();
    void threadPanelWidthChanged();

private:
    void dropMessages();

    EventBus &m_bus;
    MarkAttentionSeen m_markAttentionSeen;
    ThreadMessageListSource *m_lists;
    ActiveThreadChanged m_onActiveThreadChanged;
    std::optional<QString> m_threadId;
    std::optional<QString> m_parentConversationId;
    std::optional<Message> m_rootMessage;
    std::unique_ptr<ConversationMessageList> m_messages;
    double m_panelWidth = kDefaultPanelWidth;
    bool m_seen = true;
    Subscription m_rightPanelSub;
};

} // namespace vintorra
