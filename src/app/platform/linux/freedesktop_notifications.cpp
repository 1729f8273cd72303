/*
 * Shows notifications through the session bus and brings clicks back to the program. initialize
 * has to come before show, as it stores the application name and the callback and subscribes to
 * the service's signals. show sends Notify without blocking; its reply carries the server's id,
 * which links the caller's id to the notification for later replacement and the payload to a later
 * click.
 */
#include "platform/desktop_notifications.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QCoreApplication>
#include <QDebug>
#include <QHash>
#include <QVariantMap>

namespace vintorra {

namespace {

// Serves as both the service name and the interface name in the calls below.
const QString kFdoNotifyService = QStringLiteral("org.freedesktop.Notifications");
const QString kFdoNotifyPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kFdoDefaultAction = QStringLiteral("default");

// org.freedesktop.Notifications: Notify gives the server's id of each notification; a click comes
// back as ActionInvoked with that id and the action's key, and NotificationClosed ends it. The
// payload is kept here against the server's id until then.
class FreedesktopNotifications final : public DesktopNotifications {
    Q_OBJECT
public:
    FreedesktopNotifications() : m_bus(QDBusConnection::sessionBus()) {}

    void initialize(const Settings &settings, TapCallback onTap) override {
        m_appName = settings.appName;
        m_onTap = std::move(onTap);
        if (!m_bus.isConnected()) {
            qWarning().noquote() << "DesktopNotifications: no session bus, notifications are off";
            return;
        }
        // The slot's parameter types must match the signal's D-Bus types; the SLOT text is not
        // checked by the compiler, so a mismatch shows only at run time.
        m_bus.connect(kFdoNotifyService, kFdoNotifyPath, kFdoNotifyService, QStringLiteral("ActionInvoked"),
                      this, SLOT(onActionInvoked(uint, QString)));
        m_bus.connect(kFdoNotifyService, kFdoNotifyPath, kFdoNotifyService,
                      QStringLiteral("NotificationClosed"), this, SLOT(onClosed(uint, uint)));
    }

    void show(int id, const QString &title, const QString &body, const QString &payload) override {
        if (!m_bus.isConnected()) return;
        QDBusMessage call = QDBusMessage::createMethodCall(kFdoNotifyService, kFdoNotifyPath,
                                                           kFdoNotifyService, QStringLiteral("Notify"));
        // Replaces the server's notification that was shown under the same id, if it is still there.
        const uint replaces = m_serverIdOf.value(id, 0);
        // The argument types form the call's D-Bus signature, hence the explicit uint and qint32.
        // A replaced id of 0 asks for a new notification, the actions alternate key and label, and
        // -1 leaves the expiry to the server.
        call << m_appName << replaces << QString() << title << body
             << QStringList{kFdoDefaultAction, QStringLiteral("Открыть")} << QVariantMap{} << qint32(-1);
        auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, id, payload](QDBusPendingCallWatcher *w) {
            w->deleteLater();
            // The typed reply also reports an error when the answer does not hold a uint.
            QDBusPendingReply<uint> reply = *w;
            if (reply.isError()) {
                qWarning().noquote() << "DesktopNotifications: Notify failed:" << reply.error().message();
                return;
            }
            // If the server answers 41 for id 7, the next show with id 7 sends 41 as the one to
            // replace.
            m_serverIdOf.insert(id, reply.value());
            m_payloads.insert(reply.value(), payload);
        });
    }

    std::optional<QString> launchPayload() const override {
        return notificationPayloadArgument(QCoreApplication::arguments());
    }

private Q_SLOTS:
    void onActionInvoked(uint serverId, const QString &action) {
        Q_UNUSED(action);  // the default action and "open" both open the place
        const auto it = m_payloads.constFind(serverId);
        // Ids without a stored payload, such as those of other programs' notifications, are
        // ignored.
        if (it == m_payloads.cend() || !m_onTap) return;
        m_onTap(*it);
    }
    // Only the payload goes; the caller's id stays linked to the server's old id.
    void onClosed(uint serverId, uint) { m_payloads.remove(serverId); }

private:
    QDBusConnection m_bus;
    QString m_appName;
    TapCallback m_onTap;
    // From the caller's id to the server's id, filled when Notify answers.
    QHash<int, uint> m_serverIdOf;
    QHash<uint, QString> m_payloads;
};

} // namespace

std::unique_ptr<DesktopNotifications> createDesktopNotifications() {
    return std::make_unique<FreedesktopNotifications>();
}

} // namespace vintorra

#include "freedesktop_notifications.moc"
