#pragma once

#include "core/events/event_bus.h"
#include "domain/entities/conversation.h"
#include "domain/entities/conversation_member.h"

#include <QObject>
#include <QStringList>
#include <QVariantList>

#include <optional>

#include <qcoro/qcorotask.h>

namespace vintorra {

class GetConversationMembersUseCase;

// Which conversation, if any, the right-hand information panel shows, and its member list. Only one
// right-hand panel is open at a time: opening this one announces it, another one opening closes it.
// Members load for a private conversation only; an answer for a conversation the panel has left (or
// after it closed) changes nothing.
class ConversationInfoProvider : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isOpen READ isOpen NOTIFY conversationChanged)
    Q_PROPERTY(QString conversationId READ conversationId NOTIFY conversationChanged)
    Q_PROPERTY(QString name READ name NOTIFY conversationChanged)
    Q_PROPERTY(bool isPublic READ isPublic NOTIFY conversationChanged)
    // "Публичный канал · Создан 7 мар. 2025 г." (the kind by type and visibility, the day in Russian).
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY conversationChanged)
    Q_PROPERTY(QVariantList members READ membersForView NOTIFY membersChanged)
    // The listed members' ids, for asking their presence.
    Q_PROPERTY(QStringList memberIds READ memberIds NOTIFY membersChanged)
    Q_PROPERTY(bool membersLoading READ membersLoading NOTIFY membersChanged)
    Q_PROPERTY(QString membersError READ membersError NOTIFY membersChanged)

public:
    static inline const QString kMembersErrorText = QStringLiteral("Не удалось загрузить участников");

    ConversationInfoProvider(EventBus &bus, GetConversationMembersUseCase *getMembers, QObject *parent = nullptr);

    void open(const Conversation &conversation);
    Q_INVOKABLE void close();
    void dispose();

    const std::optional<Conversation> &conversation() const { return m_conversation; }
    const QList<ConversationMember> &members() const { return m_members; }
    bool isOpen() const { return m_conversation.has_value(); }
    QString conversationId() const { return m_conversation ? m_conversation->id : QString(); }
    QString name() const { return m_conversation ? m_conversation->name : QString(); }
    bool isPublic() const { return m_conversation && m_conversation->isPublic; }
    QVariantList membersForView() const;
    QStringList memberIds() const;
    QString subtitle() const;
    static QString subtitleFor(const Conversation &conversation);
    bool membersLoading() const { return m_membersLoading; }
    QString membersError() const { return m_membersError.value_or(QString()); }

Q_SIGNALS:
    void conversationChanged();
    void membersChanged();

private:
    // A public conversation resets the members at once; a private one loads them (the earlier ones
    // stay shown until the answer). The same id keeps what is there.
    void followConversation(const std::optional<Conversation> &previous);
    QCoro::Task<> loadMembers(QString conversationId);

    EventBus &m_bus;
    GetConversationMembersUseCase *m_getMembers;
    std::optional<Conversation> m_conversation;
    QList<ConversationMember> m_members;
    bool m_membersLoading = false;
    std::optional<QString> m_membersError;
    quint64 m_membersGeneration = 0;
    Subscription m_rightPanelSub;
};

} // namespace vintorra
