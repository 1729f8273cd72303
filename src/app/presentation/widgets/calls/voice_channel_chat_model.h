#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <qqmlintegration.h>

#include <memory>

namespace vintorra {

class ConversationsProvider;
class MessageListFactory;
class MessagesProvider;

// The channel's chat beside the call on a voice channel's page: a message list of the page's own
// for the channel (loaded when first opened, kept while the page lives, disposed with it) and
// whether the panel shows. The main screen's selection is left alone: voice channels are not among
// the conversations it shows.
class VoiceChannelChatModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString conversationId READ conversationId WRITE setConversationId NOTIFY changed)
    Q_PROPERTY(bool open READ isOpen NOTIFY changed)
    // The channel's message list, for the panel's timeline and composer; null until first opened.
    Q_PROPERTY(QObject *messages READ messagesObject NOTIFY changed)

public:
    explicit VoiceChannelChatModel(QObject *parent = nullptr);
    VoiceChannelChatModel(const MessageListFactory *lists, ConversationsProvider *conversations, QObject *parent = nullptr);
    ~VoiceChannelChatModel() override;

    QString conversationId() const { return m_conversationId; }
    void setConversationId(const QString &id);
    bool isOpen() const { return m_open; }
    QObject *messagesObject() const;
    MessagesProvider *messages() const { return m_list.get(); }

    // The chat button: opens or closes the panel.
    Q_INVOKABLE void toggle();
    Q_INVOKABLE void close();

Q_SIGNALS:
    void changed();

private:
    const MessageListFactory *m_lists = nullptr;
    // The channel's record (its name in the composer, where reading left off) when it is listed.
    QPointer<ConversationsProvider> m_conversations;
    QString m_conversationId;
    std::unique_ptr<MessagesProvider> m_list;
    bool m_open = false;
};

} // namespace vintorra
