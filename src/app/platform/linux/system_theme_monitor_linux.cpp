/*
 * Follows the desktop's dark or light preference over the session bus and passes it on through
 * setPrefersDark. The constructor subscribes to the portal's change signal and then asks for the
 * current value; both paths decode the answer with isDarkValue. Without a session bus neither
 * happens, and a failed read leaves the preference untouched until a change signal arrives.
 */
#include "platform/system_theme_monitor.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace vintorra {

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kSettingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kNamespace = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");

// The portal's "color-scheme": 1 prefers dark, 2 prefers light, 0 no preference. Values arrive
// wrapped in one or two variants depending on the portal version.
bool isDarkValue(QVariant value) {
    // A 1 inside two wrappers takes two turns of the loop and gives true; 2, 0 or a value that is
    // no number gives false.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>()) {
        value = value.value<QDBusVariant>().variant();
    }
    return value.toUInt() == 1;
}

// The freedesktop settings portal: asked once without waiting, then followed through its signal.
class PortalThemeMonitor final : public SystemThemeMonitor {
    Q_OBJECT
public:
    PortalThemeMonitor() {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) return;
        // Subscribed before the read is sent, so a change made while the answer is on its way is
        // not missed.
        bus.connect(kPortalService, kPortalPath, kSettingsInterface, QStringLiteral("SettingChanged"), this,
                    SLOT(onSettingChanged(QString, QString, QDBusVariant)));
        QDBusMessage read = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kSettingsInterface,
                                                           QStringLiteral("Read"));
        read << kNamespace << kKey;
        // The wait of at most 2000 ms runs in the background. The watcher is a child of the
        // monitor and goes away with it.
        auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(read, 2000), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
            const QDBusPendingReply<QVariant> reply = *call;
            if (!reply.isError()) setPrefersDark(isDarkValue(reply.value()));
            // Deleted on a later turn, because this code runs inside the watcher's own signal.
            call->deleteLater();
        });
    }

private slots:
    void onSettingChanged(const QString &nameSpace, const QString &key, const QDBusVariant &value) {
        // The portal sends this signal for its other settings too, so both names must match.
        if (nameSpace == kNamespace && key == kKey) setPrefersDark(isDarkValue(value.variant()));
    }
};

} // namespace

std::unique_ptr<SystemThemeMonitor> SystemThemeMonitor::create() { return std::make_unique<PortalThemeMonitor>(); }

} // namespace vintorra

#include "system_theme_monitor_linux.moc"
