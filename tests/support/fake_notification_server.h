#pragma once

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace vintorra::testing {

// A notification server of our own on the session bus (the private one scripts/with-session-bus
// starts): it owns org.freedesktop.Notifications, records every notification and lets a test
// invoke a notification's action as a user's click would. `available()` is false without a session
// bus or when the name is taken; tests skip then.
class FakeNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Shown {
        uint id;
        QString appName;
        uint replacesId;
        QString summary;
        QString body;
        QStringList actions;
    };

    FakeNotificationServer();
    ~FakeNotificationServer() override;

    bool available() const { return m_available; }
    const QList<Shown> &shown() const { return m_shown; }
    // Emits ActionInvoked for the notification, as a click on it does.
    void invoke(uint id, const QString &action = QStringLiteral("default"));

public Q_SLOTS:
    uint Notify(const QString &appName, uint replacesId, const QString &appIcon, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &hints, int expireTimeout);
    void CloseNotification(uint id);
    QStringList GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body")}; }

Q_SIGNALS:
    void ActionInvoked(uint id, const QString &actionKey);
    void NotificationClosed(uint id, uint reason);
    void notified();

private:
    QDBusConnection m_bus;
    bool m_available = false;
    uint m_nextId = 1;
    QList<Shown> m_shown;
};

} // namespace vintorra::testing
