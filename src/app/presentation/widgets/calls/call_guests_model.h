#pragma once

#include <QObject>
#include <QPointer>
#include <qqmlintegration.h>

#include <functional>
#include <optional>

namespace vintorra {

class ConversationsProvider;
class GuestLobbyProvider;
class RtcProvider;
class SpaceTagsProvider;

// Whether a voice channel's page offers the guest controls: only while the user is in that channel's
// call and holds "voice:moderate" in the channel's space (the service checks it again).
bool guestControlsOffered(bool connectedHere, const std::optional<QString> &channelSpaceId,
                          const std::optional<QString> &permissionsSpaceId, bool canModerateVoice);

// The guest controls of a voice channel's page: the invite button and the lobby button with its
// count. While they are offered, the lobby follows the call's room; it is unbound when they stop
// being offered or the page goes away.
class CallGuestsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString conversationId READ conversationId WRITE setConversationId NOTIFY changed)
    Q_PROPERTY(bool available READ available NOTIFY changed)
    Q_PROPERTY(QString roomId READ roomId NOTIFY changed)
    Q_PROPERTY(int waitingCount READ waitingCount NOTIFY changed)

public:
    struct Sources {
        RtcProvider *calls = nullptr;
        ConversationsProvider *conversations = nullptr;
        SpaceTagsProvider *permissions = nullptr;
        GuestLobbyProvider *lobby = nullptr;
        std::function<std::optional<QString>()> currentUserId;
    };

    explicit CallGuestsModel(QObject *parent = nullptr);
    CallGuestsModel(Sources sources, QObject *parent = nullptr);
    ~CallGuestsModel() override;

    QString conversationId() const { return m_conversationId; }
    void setConversationId(const QString &id);
    bool available() const { return m_available; }
    QString roomId() const { return m_boundRoom.value_or(QString()); }
    int waitingCount() const;

Q_SIGNALS:
    void changed();

private:
    void refresh();
    std::optional<QString> channelSpaceId() const;

    QPointer<RtcProvider> m_calls;
    QPointer<ConversationsProvider> m_conversations;
    QPointer<SpaceTagsProvider> m_permissions;
    QPointer<GuestLobbyProvider> m_lobby;
    std::function<std::optional<QString>()> m_currentUserId;
    QString m_conversationId;
    bool m_available = false;
    std::optional<QString> m_boundRoom;
    std::optional<QString> m_permissionsAsked;
};

} // namespace vintorra
