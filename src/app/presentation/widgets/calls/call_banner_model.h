#pragma once

#include "domain/entities/direct_chat_companion.h"
#include "presentation/widgets/calls/call_banner_rules.h"

#include <QObject>
#include <QPointer>
#include <qqmlintegration.h>

namespace vintorra {

class ConversationsProvider;
class EventBus;
class RtcProvider;
struct DirectChatCompanion;

// The person of a call as the user knows them: the direct chat of the call's conversation, else
// the user's direct chat with the caller. None when neither is listed (the call's own name, a user
// name, stands in then).
std::optional<DirectChatCompanion> callPeer(const ConversationsProvider *conversations,
                                            const std::optional<QString> &conversationId,
                                            const std::optional<QString> &callerId);

// The call strips of a conversation: the user's own call in it (ringing, connecting, running with
// its time and controls, just ended) or a call others hold there with a join button; and the strip
// of a second call that rings while the user is in one. Rebuilt from the call state holder on
// every change; every button starts a holder operation.
class CallBannerModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString conversationId READ conversationId WRITE setConversationId NOTIFY changed)
    // The main screen's strip: while the user's own call runs it shows that call, whichever
    // conversation is open, so the user gets back to it from anywhere.
    Q_PROPERTY(bool followsCall MEMBER m_followsCall WRITE setFollowsCall NOTIFY changed)
    // "none", "incoming", "outgoing", "connecting", "active", "ended" or "joinable".
    Q_PROPERTY(QString kind READ kind NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(bool showAvatar READ showAvatar NOTIFY changed)
    Q_PROPERTY(QString avatarName READ avatarName NOTIFY changed)
    Q_PROPERTY(QString avatarUrl READ avatarUrl NOTIFY changed)
    Q_PROPERTY(bool isMicMuted READ isMicMuted NOTIFY changed)
    Q_PROPERTY(bool showCamera READ showCamera NOTIFY changed)
    Q_PROPERTY(bool isCameraPaused READ isCameraPaused NOTIFY changed)
    Q_PROPERTY(bool pendingShown READ pendingShown NOTIFY changed)
    Q_PROPERTY(QString pendingText READ pendingText NOTIFY changed)
    Q_PROPERTY(bool pendingShowAvatar READ pendingShowAvatar NOTIFY changed)
    Q_PROPERTY(QString pendingCallerName READ pendingCallerName NOTIFY changed)

public:
    explicit CallBannerModel(QObject *parent = nullptr);
    CallBannerModel(RtcProvider *provider, ConversationsProvider *conversations, EventBus *bus, QObject *parent = nullptr);

    QString conversationId() const { return m_conversationId; }
    void setConversationId(const QString &id);
    void setFollowsCall(bool follows);
    QString kind() const;
    QString text() const { return m_banner.text; }
    bool showAvatar() const { return m_banner.showAvatar; }
    QString avatarName() const { return m_banner.avatarName; }
    QString avatarUrl() const { return m_banner.avatarUrl; }
    bool isMicMuted() const;
    bool showCamera() const;
    bool isCameraPaused() const;
    bool pendingShown() const { return m_pending.shown; }
    QString pendingText() const { return m_pending.text; }
    bool pendingShowAvatar() const { return m_pending.showAvatar; }
    QString pendingCallerName() const { return m_pending.callerName; }

    // Re-reads the holder; the running call's time moves on with each call.
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void accept();
    Q_INVOKABLE void decline();
    // Cancels an outgoing call, or hangs up a running one.
    Q_INVOKABLE void endCall();
    Q_INVOKABLE void toggleMic();
    Q_INVOKABLE void toggleCamera();
    Q_INVOKABLE void openCall();
    Q_INVOKABLE void join();
    Q_INVOKABLE void acceptPending();
    Q_INVOKABLE void declinePending();

Q_SIGNALS:
    void changed();

private:
    QPointer<RtcProvider> m_provider;
    QPointer<ConversationsProvider> m_conversations;
    EventBus *m_bus = nullptr;
    QString m_conversationId;
    bool m_followsCall = false;
    QString m_joinConversationId;  // the conversation the strip shows
    callbanner::Banner m_banner;
    callbanner::PendingBanner m_pending;
};

} // namespace vintorra
