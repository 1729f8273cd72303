#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace vintorra {

class ConversationsProvider;
class SpaceTagsProvider;

// The conversations panel's own state and what it asks of others: the three collapse flags, what
// the list body shows, the rights its controls follow, and the signed-in user's permissions in the
// current space, made sure of after every change of the lists (the tags holder joins a request in
// flight for that space and backs off after a failure, so a burst of list changes asks once).
class ConversationsPanelModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool conversationsExpanded READ conversationsExpanded WRITE setConversationsExpanded NOTIFY expandedChanged)
    Q_PROPERTY(bool voiceChannelsExpanded READ voiceChannelsExpanded WRITE setVoiceChannelsExpanded NOTIFY expandedChanged)
    Q_PROPERTY(bool directChatsExpanded READ directChatsExpanded WRITE setDirectChatsExpanded NOTIFY expandedChanged)
    Q_PROPERTY(Body body READ body NOTIFY bodyChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY bodyChanged)
    Q_PROPERTY(bool hasDirectChats READ hasDirectChats NOTIFY bodyChanged)
    Q_PROPERTY(bool canEdit READ canEdit NOTIFY permissionsChanged)
    Q_PROPERTY(bool canCreateVoiceChannel READ canCreateVoiceChannel NOTIFY permissionsChanged)
    Q_PROPERTY(bool canPinThread READ canPinThread NOTIFY permissionsChanged)

public:
    enum class Body { Loading, Error, Empty, List };
    Q_ENUM(Body)

    struct Dependencies {
        ConversationsProvider *conversations = nullptr;
        SpaceTagsProvider *tags = nullptr;
        std::function<std::optional<QString>()> currentUserId;
    };

    explicit ConversationsPanelModel(QObject *parent = nullptr);
    ConversationsPanelModel(Dependencies dependencies, QObject *parent = nullptr);

    bool conversationsExpanded() const { return m_conversationsExpanded; }
    bool voiceChannelsExpanded() const { return m_voiceExpanded; }
    bool directChatsExpanded() const { return m_directExpanded; }
    void setConversationsExpanded(bool expanded);
    void setVoiceChannelsExpanded(bool expanded);
    void setDirectChatsExpanded(bool expanded);

    // Loading wins over an error; voice channels alone leave the panel empty.
    Body body() const;
    QString errorText() const;
    bool hasDirectChats() const;
    bool canEdit() const;
    bool canCreateVoiceChannel() const;
    bool canPinThread() const;

    // "Повторить": a forced load of the current space.
    Q_INVOKABLE void retry();
    // What the panel does after a change of the lists or the space; queued, once per turn.
    void ensurePermissions();

Q_SIGNALS:
    void expandedChanged();
    void bodyChanged();
    void permissionsChanged();

private:
    void scheduleEnsure();

    Dependencies m_deps;
    bool m_conversationsExpanded = true;
    bool m_voiceExpanded = true;
    bool m_directExpanded = true;
    bool m_ensureQueued = false;
};

} // namespace vintorra
