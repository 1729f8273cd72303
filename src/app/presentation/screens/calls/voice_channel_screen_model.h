#pragma once

#include "presentation/screens/calls/live_call_error_notice.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <qqmlintegration.h>

namespace vintorra {

class ConversationsProvider;
class RtcProvider;
class SnackBarService;

// The count of a call's participants in Russian: "1 участник", "2 участника", "5 участников".
QString participantCountText(int count);

// The page of one voice channel: whether the user is connected to this channel, connecting to it
// or elsewhere, its title and head count, and the two ways in and out. Leaving the page is not
// leaving the channel; only `leave` does that, and then asks once for the page to close. While
// connected, a failure of the call's media is a notice: the error line is the not-connected view's.
class VoiceChannelScreenModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString conversationId READ conversationId WRITE setConversationId NOTIFY changed)
    Q_PROPERTY(vintorra::RtcProvider *provider READ provider CONSTANT)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(bool connectedHere READ connectedHere NOTIFY changed)
    Q_PROPERTY(bool connectingHere READ connectingHere NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool leaving READ leaving NOTIFY changed)
    // The call has its room (the chat and guest buttons act on it).
    Q_PROPERTY(bool hasRoom READ hasRoom NOTIFY changed)

public:
    explicit VoiceChannelScreenModel(QObject *parent = nullptr);
    VoiceChannelScreenModel(RtcProvider *provider, ConversationsProvider *conversations, SnackBarService *notices,
                            QObject *parent = nullptr);

    QString conversationId() const { return m_conversationId; }
    void setConversationId(const QString &id);
    RtcProvider *provider() const { return m_provider; }
    QString title() const;
    bool connectedHere() const;
    bool connectingHere() const;
    QString subtitle() const;
    QString error() const;
    bool leaving() const { return m_leaving; }
    bool hasRoom() const;

    // Joins this channel; the call state holder leaves any other room first.
    Q_INVOKABLE void join();
    // Leaves the channel, then asks for the page to close. A second press while the first runs
    // does nothing.
    Q_INVOKABLE void leave();

Q_SIGNALS:
    void changed();
    void closeRequested();

private:
    void noticeCallError();

    QPointer<RtcProvider> m_provider;
    QPointer<ConversationsProvider> m_conversations;
    LiveCallErrorNotice m_errorNotice;
    QString m_conversationId;
    bool m_leaving = false;
};

} // namespace vintorra
