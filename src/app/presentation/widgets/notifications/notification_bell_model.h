#pragma once

#include "presentation/providers/conversations_provider.h"
#include "presentation/providers/notifications/notification_provider.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <qqmlintegration.h>

namespace vintorra {


// The bell in the message panel's header for the open conversation: crossed out with the mute's
// end while the conversation is muted. Pressing it lifts the mute at once, or, when not muted,
// asks for the conversation's notification popup.
class NotificationBellModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString conversationId READ conversationId WRITE setConversationId NOTIFY stateChanged)
    Q_PROPERTY(QString spaceId READ spaceId WRITE setSpaceId NOTIFY stateChanged)
    // Follows the conversations holder's selected conversation and its space instead.
    Q_PROPERTY(bool followsSelection READ followsSelection WRITE setFollowsSelection NOTIFY stateChanged)
    Q_PROPERTY(bool available READ available CONSTANT)
    Q_PROPERTY(bool muted READ muted NOTIFY stateChanged)
    Q_PROPERTY(QString tooltip READ tooltip NOTIFY stateChanged)
    // The mark beside the conversation in lists: "Уведомления отключены до 09:05".
    Q_PROPERTY(QString indicatorTooltip READ indicatorTooltip NOTIFY stateChanged)
public:
    explicit NotificationBellModel(QObject *parent = nullptr);
    // For tests that build the holder themselves.
    void setProvider(NotificationProvider *provider);

    QString conversationId() const { return m_conversationId; }
    void setConversationId(const QString &id);
    QString spaceId() const { return m_spaceId; }
    void setSpaceId(const QString &id);
    bool followsSelection() const { return m_selection != nullptr; }
    void setFollowsSelection(bool follows);
    bool available() const { return m_provider != nullptr; }
    bool muted() const;
    QString tooltip() const;
    QString indicatorTooltip() const;

    Q_INVOKABLE void press();

Q_SIGNALS:
    void stateChanged();
    void popupRequested();

private:
    QPointer<NotificationProvider> m_provider;
    QMetaObject::Connection m_connection;
    QPointer<ConversationsProvider> m_selection;
    QList<QMetaObject::Connection> m_selectionConnections;
    QString m_conversationId;
    QString m_spaceId;
};

} // namespace vintorra
