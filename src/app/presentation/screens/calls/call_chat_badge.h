#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <qqmlintegration.h>

#include <optional>

namespace vintorra {

class ConversationsProvider;
class MessageFrameDecoder;
class RtcProvider;
struct IncomingMessageFrame;
struct MessageThreadFrame;

// The unread count on a call page's chat button: the call's chat thread as the service reports it
// ("message.update" of the call's conversation with its thread's unread count), plus one for each
// new message in that thread written by someone else. Nothing changes while the page's own chat
// panel is open; opening the chat clears it. The thread the room names is registered as a thread's
// conversation, so that its messages do not count as an ordinary conversation's.
class CallChatBadge : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The call's conversation: the voice channel, or the direct chat of a call.
    Q_PROPERTY(QString conversationId READ conversationId WRITE setConversationId NOTIFY changed)
    Q_PROPERTY(bool chatOpen READ chatOpen WRITE setChatOpen NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)

public:
    explicit CallChatBadge(QObject *parent = nullptr);
    CallChatBadge(MessageFrameDecoder *frames, RtcProvider *calls, ConversationsProvider *conversations,
                  QObject *parent = nullptr);

    QString conversationId() const { return m_conversationId; }
    void setConversationId(const QString &id);
    bool chatOpen() const { return m_chatOpen; }
    void setChatOpen(bool open);
    int count() const { return m_count; }

    Q_INVOKABLE void clear();

Q_SIGNALS:
    void changed();

private:
    void rememberRoomThread();
    void registerRoomThread();
    void onThreadUpdated(const MessageThreadFrame &frame);
    void onMessageArrived(const IncomingMessageFrame &frame);

    QPointer<RtcProvider> m_calls;
    QPointer<ConversationsProvider> m_conversations;
    QString m_conversationId;
    // The call thread's conversation, once the room or a thread report named it.
    std::optional<QString> m_threadConversationId;
    bool m_chatOpen = false;
    int m_count = 0;
};

} // namespace vintorra
