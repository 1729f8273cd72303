#pragma once

#include "domain/entities/conversation.h"
#include "domain/entities/conversation_member.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

namespace vintorra {

class ConversationsProvider;
class DeleteConversationUseCase;
class GetConversationMembersUseCase;
class ManageConversationAccessUseCase;
class SpaceTagsProvider;
class UpdateConversationUseCase;

// The settings page of one conversation or voice channel: rename, details, members, removing a
// member's access, deletion. What it offers follows the signed-in user's permissions in the space
// as they change. It reads the conversation once, when it starts.
class EditConversationController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString conversationId READ conversationId NOTIFY conversationChanged)
    Q_PROPERTY(QString spaceId READ spaceId NOTIFY conversationChanged)
    Q_PROPERTY(QString name READ name NOTIFY conversationChanged)
    Q_PROPERTY(QString title READ title NOTIFY conversationChanged)
    Q_PROPERTY(bool voice READ voice NOTIFY conversationChanged)
    Q_PROPERTY(bool isPublic READ isPublic NOTIFY conversationChanged)
    Q_PROPERTY(QString typeText READ typeText NOTIFY conversationChanged)
    Q_PROPERTY(QString visibilityText READ visibilityText NOTIFY conversationChanged)
    Q_PROPERTY(QString createdText READ createdText NOTIFY conversationChanged)
    Q_PROPERTY(QString deleteText READ deleteText NOTIFY conversationChanged)
    // The delete confirmation's text, for the conversation the page was started with.
    Q_PROPERTY(QString deleteQuestion READ deleteQuestion NOTIFY conversationChanged)
    Q_PROPERTY(bool canRename READ canRename NOTIFY permissionsChanged)
    Q_PROPERTY(bool canManageAccess READ canManageAccess NOTIFY permissionsChanged)
    Q_PROPERTY(bool canDelete READ canDelete NOTIFY permissionsChanged)
    Q_PROPERTY(QVariantList members READ members NOTIFY membersChanged)
    Q_PROPERTY(QStringList memberIds READ memberIds NOTIFY membersChanged)
    Q_PROPERTY(bool loadingMembers READ loadingMembers NOTIFY membersChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY stateChanged)
    Q_PROPERTY(bool deleting READ deleting NOTIFY stateChanged)
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)

public:
    struct Dependencies {
        ConversationsProvider *conversations = nullptr;
        SpaceTagsProvider *tags = nullptr;
        UpdateConversationUseCase *update = nullptr;
        DeleteConversationUseCase *remove = nullptr;
        ManageConversationAccessUseCase *access = nullptr;
        GetConversationMembersUseCase *members = nullptr;
    };

    explicit EditConversationController(QObject *parent = nullptr);
    EditConversationController(Dependencies dependencies, QObject *parent = nullptr);

    // "2025-03-07".
    static QString formatDate(const QDateTime &at);

    // Takes the listed conversation (chats, channels, voice channels) and loads its members; false
    // when no list holds it.
    Q_INVOKABLE bool start(const QString &conversationId);
    void startWith(const Conversation &conversation);

    QString conversationId() const { return m_conversation.id; }
    QString spaceId() const { return m_conversation.spaceId; }
    QString name() const { return m_conversation.name; }
    QString title() const;
    bool voice() const { return m_conversation.isVoice(); }
    bool isPublic() const { return m_conversation.isPublic; }
    QString typeText() const { return conversationTypeName(m_conversation.type); }
    QString visibilityText() const;
    QString createdText() const { return formatDate(m_conversation.createdAt); }
    QString deleteText() const;
    bool canRename() const;
    bool canManageAccess() const;
    bool canDelete() const;
    QVariantList members() const;
    QStringList memberIds() const;
    bool loadingMembers() const { return m_loadingMembers; }
    bool saving() const { return m_saving; }
    bool deleting() const { return m_deleting; }
    QString error() const { return m_error; }

    // The trimmed text differs from the name the page opened with.
    Q_INVOKABLE bool hasNameChanged(const QString &text) const;
    // The delete question's text.
    QString deleteQuestion() const;

    Q_INVOKABLE void save(const QString &text);
    // After the question was answered yes.
    Q_INVOKABLE void deleteConfirmed();
    Q_INVOKABLE void removeUserGrant(const QString &userId);
    // The access screen closed with true.
    Q_INVOKABLE void reloadMembers();

    QCoro::Task<> loadMembers();
    QCoro::Task<> handleSave(QString text);
    QCoro::Task<> handleDelete();
    QCoro::Task<> handleRemoveUserGrant(QString userId);

Q_SIGNALS:
    void conversationChanged();
    void permissionsChanged();
    void membersChanged();
    void stateChanged();
    // A rename or deletion succeeded: the page closes.
    void finished();

private:
    void setError(const QString &error);

    Dependencies m_deps;
    Conversation m_conversation;
    QList<ConversationMember> m_members;
    bool m_loadingMembers = false;
    bool m_saving = false;
    bool m_deleting = false;
    QString m_error;
    quint64 m_membersLoad = 0;
};

} // namespace vintorra
