#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <qqmlintegration.h>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace vintorra {

class ConversationsProvider;
class MessageListFactory;
class MessagesProvider;
class RtcProvider;
class ThreadProvider;
struct Message;

// The channel's chat beside the call on a voice channel's page: a message list of the page's own
// for the channel (loaded when first opened, kept while the page lives, disposed with it), whether
// the panel shows, and a thread shown inside it. The main screen's selection is left alone: voice
// channels are not among the conversations it shows.
//
// A call that has its own chat (a guest came in, and the service opened a thread for the call in
// the channel) opens that thread in the panel from the chat button; a row's thread action opens
// its thread there too. The thread is the application's open thread (the thread holder's), so the
// panel shows it while that holder has it; the back arrow returns to the channel's messages.
class VoiceChannelChatModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString conversationId READ conversationId WRITE setConversationId NOTIFY changed)
    Q_PROPERTY(bool open READ isOpen NOTIFY changed)
    // The channel's message list, for the panel's timeline and composer; null until first opened.
    Q_PROPERTY(QObject *messages READ messagesObject NOTIFY changed)
    // The panel shows a thread instead of the channel's messages.
    Q_PROPERTY(bool threadShown READ threadShown NOTIFY changed)
    // The call in this channel has a chat of its own: the chat button leads to it.
    Q_PROPERTY(bool hasCallThread READ hasCallThread NOTIFY changed)

public:
    struct Dependencies {
        const MessageListFactory *lists = nullptr;
        // The channel's record (its name in the composer, where reading left off) when it is listed.
        ConversationsProvider *conversations = nullptr;
        RtcProvider *calls = nullptr;
        ThreadProvider *threads = nullptr;
    };
    explicit VoiceChannelChatModel(QObject *parent = nullptr);
    VoiceChannelChatModel(Dependencies dependencies, QObject *parent = nullptr);
    ~VoiceChannelChatModel() override;

    QString conversationId() const { return m_conversationId; }
    void setConversationId(const QString &id);
    bool isOpen() const { return m_open; }
    QObject *messagesObject() const;
    MessagesProvider *messages() const { return m_list.get(); }
    bool threadShown() const;
    bool hasCallThread() const { return callThreadAnchor().has_value(); }

    // The chat button: opens the panel (on the call's own chat when the call has one) or closes it.
    Q_INVOKABLE void toggle();
    Q_INVOKABLE void close();
    // A row's thread action in the channel's messages: its thread shows in the panel.
    Q_INVOKABLE void openThreadOfMessage(const QString &messageId);
    // The thread's back arrow: the channel's messages again.
    Q_INVOKABLE void closeThread();

Q_SIGNALS:
    void changed();
    // A thread could not be started on a row (the text says why).
    void failed(const QString &text);

private:
    std::optional<QString> callThreadAnchor() const;
    void ensureList();
    void openCallThread(const QString &anchorId);
    QCoro::Task<> handleOpenThread(Message message);

    const MessageListFactory *m_lists = nullptr;
    QPointer<ConversationsProvider> m_conversations;
    QPointer<RtcProvider> m_calls;
    QPointer<ThreadProvider> m_threads;
    QString m_conversationId;
    std::unique_ptr<MessagesProvider> m_list;
    bool m_open = false;
    // The thread this panel opened, shown while the thread holder still has it open.
    std::optional<QString> m_threadId;
};

} // namespace vintorra
