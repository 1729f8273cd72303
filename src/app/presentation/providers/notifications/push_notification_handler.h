#pragma once

#include "presentation/utils/notification_hold_back.h"

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace vintorra {

class DesktopNotifications;
class EventBus;
class NotificationFrameDecoder;
enum class PushKind;

// Turns pushed messages, calls and join decisions into desktop notifications, and a click on one
// back into an application event.
//
// A message is held back while the user looks at its conversation or thread (the window is
// active and it is open), and when the notification settings say so (installed by the notification
// holder). A call always notifies, and rings through the call engine, as long as it names its room.
class PushNotificationHandler : public QObject {
    Q_OBJECT
public:
    using SettingsFacts =
        std::function<notificationrules::MessageFacts(const QString &conversationId, const QString &spaceId, bool mention)>;

    PushNotificationHandler(DesktopNotifications &notifications, EventBus &bus, NotificationFrameDecoder &frames,
                            QObject *parent = nullptr);

    void setSettingsFacts(SettingsFacts facts) { m_settingsFacts = std::move(facts); }
    void setActiveConversationId(std::optional<QString> id) { m_activeConversationId = std::move(id); }
    void setActiveThreadId(std::optional<QString> id) { m_activeThreadId = std::move(id); }
    void setWindowActive(bool active) { m_windowActive = active; }
    bool windowActive() const { return m_windowActive; }

    // The flattened payloads of the notification frames.
    void handlePushMessage(const QJsonObject &push);
    void handlePushCall(const QJsonObject &push);
    // In the foreground (a click that started the program) only the join event is published.
    void handleInviteJoinPush(const QJsonObject &push, bool isForeground = false);
    // The payload of a clicked notification.
    void onNotificationTapped(const QString &payload);

    // Ids run 0 … 99999 and start again.
    int nextNotificationId();

private:
    void handlePush(PushKind kind, const QJsonObject &push);
    void emitInviteJoinEvent(const QJsonObject &payload);
    void show(const QString &title, const QString &body, const QJsonObject &payload);

    DesktopNotifications &m_notifications;
    EventBus &m_bus;
    SettingsFacts m_settingsFacts;
    std::optional<QString> m_activeConversationId;
    std::optional<QString> m_activeThreadId;
    bool m_windowActive = false;
    qint64 m_counter = 0;
};

} // namespace vintorra
