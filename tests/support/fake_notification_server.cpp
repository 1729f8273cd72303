/*
 * Registers an object and then the notification service name on a separate session bus connection,
 * and keeps a list of what clients send to Notify. The signals a test triggers through invoke, or
 * a client through CloseNotification, travel back over the same bus.
 */
#include "fake_notification_server.h"

#include <QDBusConnectionInterface>

namespace vintorra::testing {

namespace {
const QString kFakeNotifyService = QStringLiteral("org.freedesktop.Notifications");
const QString kFakeNotifyPath = QStringLiteral("/org/freedesktop/Notifications");
} // namespace

// A connection of its own, so that the client under test talks to it over the bus as to any server.
FakeNotificationServer::FakeNotificationServer()
    : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-notification-server"))) {
    if (!m_bus.isConnected()) return;
    if (!m_bus.registerObject(kFakeNotifyPath, this, QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals))
        return;
    // The name is claimed last, so a client that sees it finds the object already there.
    m_available = m_bus.registerService(kFakeNotifyService);
    if (!m_available) m_bus.unregisterObject(kFakeNotifyPath);
}

FakeNotificationServer::~FakeNotificationServer() {
    if (m_available) {
        m_bus.unregisterService(kFakeNotifyService);
        m_bus.unregisterObject(kFakeNotifyPath);
    }
    // Done even when unavailable, since Qt keeps named connections for the whole process.
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-notification-server"));
}

uint FakeNotificationServer::Notify(const QString &appName, uint replacesId, const QString &, const QString &summary,
                                    const QString &body, const QStringList &actions, const QVariantMap &, int) {
    // A replacement keeps its id and uses up no new one; fresh ids run 1, 2, 3. Each call adds an
    // entry to m_shown, replacements included.
    const uint id = replacesId != 0 ? replacesId : m_nextId++;
    m_shown.append({id, appName, replacesId, summary, body, actions});
    Q_EMIT notified();
    return id;
}

void FakeNotificationServer::CloseNotification(uint id) { Q_EMIT NotificationClosed(id, 3); }

void FakeNotificationServer::invoke(uint id, const QString &action) { Q_EMIT ActionInvoked(id, action); }

} // namespace vintorra::testing
