#include "platform/app_badge_service.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

namespace vintorra {

namespace {

// The launcher-entry convention of Linux docks (Plank, Dash to Dock, KDE's task manager): a signal
// "Update" with the application's desktop entry and its count. Nothing answers it; a dock that
// does not know it shows nothing.
class LauncherEntryBadge final : public AppBadgeService {
public:
    void applyEnabled(bool enabled) override {
        if (!enabled) clear();
    }
    void setCount(qint64 count) override { send(count, count > 0); }
    void clear() override { send(0, false); }

private:
    static void send(qint64 count, bool visible) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) return;
        QDBusMessage update = QDBusMessage::createSignal(QStringLiteral("/com/vintorraapp/quorvalin/badge"),
                                                         QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                                         QStringLiteral("Update"));
        update << QStringLiteral("application://quorvalin.desktop")
               << QVariantMap{{QStringLiteral("count"), count}, {QStringLiteral("count-visible"), visible}};
        bus.send(update);
    }
};

} // namespace

std::unique_ptr<AppBadgeService> createAppBadgeService() { return std::make_unique<LauncherEntryBadge>(); }

} // namespace vintorra
