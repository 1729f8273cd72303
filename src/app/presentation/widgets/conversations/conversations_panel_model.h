#pragma once

#include "domain/entities/message.h"

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

namespace vintorra {

class ConversationsProvider;
class SpaceTagsProvider;
class ConversationInfoProvider;
class MessagesProvider;
class ThreadProvider;
class PresenceProvider;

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
        ThreadProvider *threads = nullptr;
        // The selected conversation's message list and the information panel; optional.
        MessagesProvider *messages = nullptr;
        ConversationInfoProvider *info = nullptr;
        // Asked for the direct chats' companions, whose rows show whether they are online; optional.
        PresenceProvider *presence = nullptr;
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

    // A pinned thread: its root message from the service, then the conversation selected, the
    // thread's unread mark cleared and the thread opened (beside the chat or as a page, by width).
    Q_INVOKABLE void openPinnedThread(const QString &threadId, const QString &conversationId);
    QCoro::Task<> handleOpenPinnedThread(QString threadId, QString conversationId);
    Q_INVOKABLE void unpinThread(const QString &threadId);
    QCoro::Task<> handleUnpinThread(QString threadId);
    // The rename dialog's "Сохранить": a new, trimmed, non-blank title only; not awaited.
    // A message's thread action: its thread opens; a message without one gets a new thread first,
    // and a failure to make it is told on the snack bar.
    Q_INVOKABLE void openThreadOfMessage(const QString &messageId);
    QCoro::Task<> handleOpenThread(Message message);
    // The header's name of a chat or channel: the information panel opens, or closes when it shows it.
    Q_INVOKABLE void toggleInfo();
    // The conversation whose information the header's name leads to: the selected chat or channel,
    // "" for a direct chat or no selection.
    Q_INVOKABLE QString infoConversationId() const;
    Q_INVOKABLE void renameThread(const QString &threadId, const QString &typed, const QString &current);

Q_SIGNALS:
    void expandedChanged();
    void bodyChanged();
    void permissionsChanged();
    // A short notice for the snack bar (4 s).
    void snackbar(const QString &text);

private:
    void scheduleEnsure();
    void askCompanionPresences();

    Dependencies m_deps;
    QStringList m_askedCompanions;
    bool m_conversationsExpanded = true;
    bool m_voiceExpanded = true;
    bool m_directExpanded = true;
    bool m_ensureQueued = false;
};

} // namespace vintorra
