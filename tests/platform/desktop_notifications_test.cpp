// Desktop notifications through the freedesktop notification service: what reaches the server, and
// a click on a notification's action coming back as its payload; the badge count as docks hear it. Runs against a notification
// server of our own on the private session bus.
#include "platform/app_badge_service.h"
#include "platform/desktop_notifications.h"

#include "async_helpers.h"
#include "fake_notification_server.h"

#include <QDBusConnection>
#include <QDBusMessage>

#include <gtest/gtest.h>

using namespace vintorra;
using vintorra::testing::FakeNotificationServer;
using vintorra::testing::spinUntil;

namespace {

struct FreedesktopNotificationsTest : ::testing::Test {
    void SetUp() override {
        if (!server.available()) GTEST_SKIP() << "no private session bus with a free notification name";
        notifications->initialize({QStringLiteral("Quorvalin"), QStringLiteral("com.vintorraapp.quorvalin"), {}},
                                  [this](const QString &payload) { taps.append(payload); });
    }
    FakeNotificationServer server;
    std::unique_ptr<DesktopNotifications> notifications = createDesktopNotifications();
    QStringList taps;
};

TEST_F(FreedesktopNotificationsTest, ANotificationCarriesTitleBodyAndAnOpenAction) {
    notifications->show(0, QStringLiteral("Анна в #general"), QStringLiteral("Привет!"), QStringLiteral(R"({"a":"1"})"));
    ASSERT_TRUE(spinUntil([&] { return server.shown().size() == 1; }));
    const auto &shown = server.shown().first();
    EXPECT_EQ(shown.appName, "Quorvalin");
    EXPECT_EQ(shown.summary, "Анна в #general");
    EXPECT_EQ(shown.body, "Привет!");
    EXPECT_EQ(shown.replacesId, 0u);
    EXPECT_TRUE(shown.actions.contains("default"));
}

TEST_F(FreedesktopNotificationsTest, InvokingAnActionHandsBackThatNotificationsPayload) {
    notifications->show(0, "one", "", "payload-0");
    notifications->show(1, "two", "", "payload-1");
    ASSERT_TRUE(spinUntil([&] { return server.shown().size() == 2; }));
    // Let the replies with the server's ids arrive before clicking.
    vintorra::testing::pumpEvents(20);
    server.invoke(server.shown().at(1).id);
    ASSERT_TRUE(spinUntil([&] { return taps.size() == 1; }));
    EXPECT_EQ(taps, QStringList{"payload-1"});
    server.invoke(server.shown().at(0).id, "open");
    ASSERT_TRUE(spinUntil([&] { return taps.size() == 2; }));
    EXPECT_EQ(taps.at(1), "payload-0");
    server.invoke(9999);  // not ours
    vintorra::testing::pumpEvents(20);
    EXPECT_EQ(taps.size(), 2);
}

// Hears the launcher-entry signals on the session bus, as a dock does.
class LauncherEntryListener : public QObject {
    Q_OBJECT
public:
    bool listen() {
        return QDBusConnection::sessionBus().connect({}, {}, QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                                     QStringLiteral("Update"), this,
                                                     SLOT(onUpdate(QString, QVariantMap)));
    }
    QStringList updates;

public Q_SLOTS:
    void onUpdate(const QString &app, const QVariantMap &properties) {
        updates << app + QStringLiteral(" count=") + properties.value(QStringLiteral("count")).toString() +
                       QStringLiteral(" visible=") + properties.value(QStringLiteral("count-visible")).toString();
    }
};

TEST(LauncherEntryBadge, ACountReachesTheDockAndAClearOrADisabledBadgeHidesIt) {
    if (!QDBusConnection::sessionBus().isConnected()) GTEST_SKIP() << "no session bus";
    LauncherEntryListener dock;
    ASSERT_TRUE(dock.listen());
    auto badge = createAppBadgeService();
    badge->setCount(7);
    badge->setCount(0);
    badge->clear();
    badge->applyEnabled(false);
    badge->applyEnabled(true);  // turning it on shows nothing until there is a count
    ASSERT_TRUE(spinUntil([&] { return dock.updates.size() >= 4; }));
    vintorra::testing::pumpEvents(20);
    const QString app = QStringLiteral("application://quorvalin.desktop");
    EXPECT_EQ(dock.updates, (QStringList{app + " count=7 visible=true", app + " count=0 visible=false",
                                         app + " count=0 visible=false", app + " count=0 visible=false"}));
}

} // namespace

#include "desktop_notifications_test.moc"
