// Notifications as member A meets them in the composed client (every area as the program registers
// it, the real main screen, the desktop notifications over D-Bus to a notification server of our
// own) while member B writes on a plain connection, both against the devservice on loopback. A's
// window is in the background. A mutes the channel for a quarter of an hour from the bell's popup:
// the bell and the list's mark are crossed with the end time, B's messages stay quiet, and when the
// clock reaches the end the marks go and B's next message is heard again. Quiet hours that the
// service reports hold back every message but let a call through, and the user's break-through
// lets messages in again.
#include "composed_app.h"
#include "devservice_test_fixture.h"
#include "families/conversation_store.h"
#include "families/notify_store.h"

#include "presentation/providers/conversations_provider.h"
#include "presentation/providers/notifications/notification_provider.h"
#include "presentation/providers/spaces_provider.h"
#include "presentation/widgets/notifications/notification_bell_model.h"
#include "support/fake_notification_server.h"
#include "support/qml_harness.h"

#include <QGuiApplication>
#include <QWindow>
#include <QJsonArray>
#include <QQuickItem>
#include <QTest>

using namespace vintorra;
using namespace vintorra::devservice;
using namespace vintorra::testing;

namespace {

class NotificationViewsTest : public ::testing::Test, public ComposedApp {
protected:
    DevService service{clock};
    FakeNotificationServer server;
    std::unique_ptr<QmlHarness> harness;
    DevUser *alice = nullptr;
    DevUser *bob = nullptr;
    QString space;
    QString channel;
    std::unique_ptr<MemberConnection> b;

    void SetUp() override {
        if (!server.available()) GTEST_SKIP() << "no private session bus with a free notification name";
        locator.reset();
        ASSERT_TRUE(service.listen());
        alice = &newVerifiedUser(service, "alice");
        bob = &newVerifiedUser(service, "bob");
        space = shareASpace(service, alice->id, {bob->id});
        channel = service.stores()
                      .get<ConversationStore>()
                      .list(alice->id, {{"space_id", space}})
                      .payload.value("conversations")
                      .toArray()
                      .first()["conversation_id"]
                      .toString();
        ApiConfig config;
        config.wsUrl = service.wsUrl().toString();
        b = std::make_unique<MemberConnection>(service, clock, *bob, config);

        ASSERT_TRUE(startSignedIn(service.wsUrl().toString(), "alice@example.org", "password1"));
        ASSERT_TRUE(spinUntil([&] { return locator.get<SpacesProvider>().selectedSpaceId() == space; }));
        ASSERT_TRUE(showApplicationPages(harness)) << harness->errors().toStdString();
        harness->settle();
        ASSERT_TRUE(spinUntil([&] { return locator.get<ConversationsProvider>().selectedConversationId() == channel; }));
        ASSERT_TRUE(spinUntil([&] { return service.stores().get<NotifyStore>().hasEndpoint(alice->id); }));
        // A's window goes to the background: the open channel no longer holds its messages back.
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
        pumpEvents();
    }

    void TearDown() override {
        harness.reset();
        b.reset();
        endApp();
    }

    void write(const QString &text) {
        const QJsonObject sent = b->request("message.send", {{"conversation_id", channel}, {"text", text}});
        ASSERT_FALSE(sent.value("message").toObject().value("message_id").toString().isEmpty()) << text.toStdString();
    }
    QStringList shownBodies() const {
        QStringList out;
        for (const auto &shown : server.shown()) out << shown.body;
        return out;
    }
    // Lets loopback traffic (the push that would follow a message) run out.
    void settleTraffic() {
        for (int i = 0; i < 30; ++i) pumpEvents();
        harness->settle();
    }
    // A quarter of an hour and a moment passes in steps, so the heartbeats on both connections are
    // answered on the way.
    void letAQuarterOfAnHourPass() {
        for (int i = 0; i < 46; ++i) {
            clock.advance(std::chrono::seconds(20));
            pumpEvents(5);
        }
        harness->settle();
    }
    QString bellIcon() const { return harness->property("bellButton", "iconName").toString(); }
    QString bellTip() const { return harness->property("bellButton", "tip").toString(); }
    // The channel's row in the conversation list carries the mark; rows are delegates, so the
    // visual tree is walked.
    QQuickItem *channelMuteMark() const {
        QList<QQuickItem *> items{harness->window()->contentItem()};
        for (qsizetype i = 0; i < items.size(); ++i) {
            QQuickItem *item = items.at(i);
            if (item->objectName() == "muteIndicator" && item->property("conversationId").toString() == channel) return item;
            items += item->childItems();
        }
        return nullptr;
    }
};

TEST_F(NotificationViewsTest, AQuarterHourMuteFromThePopupHoldsTheChannelBackUntilTheClockEndsIt) {
    write("до тишины");
    ASSERT_TRUE(spinUntil([&] { return server.shown().size() == 1; }, 3000)) << "the channel is heard before the mute";

    harness->click("bellButton");
    ASSERT_TRUE(harness->showsSoon("popupDone")) << "the bell opens no popup";
    harness->click("muteSwitch");
    ASSERT_TRUE(harness->showsSoon("muteDuration"));
    // "15 минут" is the first duration: the keyboard walks up to it from "Пока не включу обратно".
    QQuickItem *durations = harness->find("muteDuration");
    durations->forceActiveFocus();
    for (int i = 0; i < 5; ++i) harness->key(Qt::Key_Up);
    ASSERT_EQ(durations->property("currentText").toString(), "15 минут");
    harness->click("popupDone");
    ASSERT_TRUE(spinUntil([&] { return locator.get<NotificationProvider>().getMuteState(channel).has_value() &&
                                       locator.get<NotificationProvider>().getMuteState(channel)->until.has_value(); }))
        << "the service's timed mute never came back";
    ASSERT_TRUE(spinUntil([&] { return !harness->isShown("popupDone"); }));

    // The bell and the channel's mark are crossed, with the end a quarter of an hour from now.
    const QString end = clock.now().addSecs(15 * 60).toLocalTime().toString("HH:mm");
    ASSERT_TRUE(spinUntil([&] {
        harness->settle();
        return bellIcon() == "notifications_off";
    }));
    EXPECT_EQ(bellTip(), "Unmute (until " + end + ")");
    QQuickItem *mark = channelMuteMark();
    ASSERT_TRUE(mark);
    EXPECT_TRUE(mark->isVisible());
    auto *markModel = mark->findChild<NotificationBellModel *>();
    ASSERT_TRUE(markModel);
    EXPECT_EQ(markModel->indicatorTooltip(), "Уведомления отключены до " + end);

    write("в тишине");
    settleTraffic();
    EXPECT_EQ(shownBodies(), QStringList{"до тишины"}) << "the muted channel stays quiet";

    letAQuarterOfAnHourPass();
    EXPECT_EQ(bellIcon(), "notifications_none") << "the bell is whole again when the mute ends";
    EXPECT_FALSE(channelMuteMark() && channelMuteMark()->isVisible()) << "the list's mark goes with the mute";
    write("снова слышно");
    ASSERT_TRUE(spinUntil([&] { return server.shown().size() == 2; }, 3000)) << shownBodies().join('|').toStdString();
    EXPECT_EQ(shownBodies().last(), "снова слышно");
}

TEST_F(NotificationViewsTest, QuietHoursHoldBackMessagesButNotACallAndTheBreakThroughLetsMessagesIn) {
    auto &holder = locator.get<NotificationProvider>();
    auto &prefs = service.stores().get<NotifyStore>().of(alice->id);
    prefs.dnd = true;
    service.pushToUser(alice->id, QStringLiteral("notify.dnd.updated"), {{"dnd", QJsonObject{{"enabled", true}}}});
    ASSERT_TRUE(spinUntil([&] { return holder.dndState() && holder.dndState()->enabled; }));

    write("в тихие часы");
    settleTraffic();
    EXPECT_TRUE(server.shown().isEmpty()) << shownBodies().join('|').toStdString();

    const QString direct = service.stores()
                               .get<ConversationStore>()
                               .create(bob->id, {{"space_id", space}, {"is_direct", true}, {"member_ids", QJsonArray{alice->id}}})
                               .payload.value("conversation_id")
                               .toString();
    ASSERT_FALSE(direct.isEmpty());
    service.pushToUser(alice->id, QStringLiteral("voice.room_created_notification"),
                       {{"room_id", "room_1"}, {"conversation_id", direct}, {"created_by", bob->id},
                        {"created_by_username", "bob"}, {"is_direct", true}});
    ASSERT_TRUE(spinUntil([&] { return server.shown().size() == 1; }, 3000)) << "a call comes through quiet hours";
    EXPECT_EQ(server.shown().last().body, "Входящий звонок");

    // The user lets messages break through (changed elsewhere, reported by the service).
    prefs.allowBreakDnd = true;
    service.pushToUser(alice->id, QStringLiteral("notify.settings.updated"),
                       {{"scope", "GLOBAL"}, {"settings", service.stores().get<NotifyStore>().globalSettingsJson(alice->id)}});
    ASSERT_TRUE(spinUntil([&] { return holder.globalSettings() && holder.globalSettings()->allowBreakDnd; }));
    write("пробилось");
    ASSERT_TRUE(spinUntil([&] { return server.shown().size() == 2; }, 3000)) << shownBodies().join('|').toStdString();
    EXPECT_EQ(shownBodies().last(), "пробилось");
}

// On the desktop the notification server only reports the click; the window that is behind
// another one or minimized has to come forward itself, or the opened place stays out of sight.
TEST_F(NotificationViewsTest, AClickOnANotificationBringsTheMinimizedWindowForward) {
    QWindow other;
    other.resize(200, 200);
    other.show();
    other.requestActivate();
    harness->window()->setWindowStates(Qt::WindowMinimized);
    ASSERT_TRUE(spinUntil([&] { return QGuiApplication::focusWindow() == &other; }));

    write("откройся");
    ASSERT_TRUE(spinUntil([&] { return server.shown().size() == 1; }, 3000));
    pumpEvents(20);
    server.invoke(server.shown().first().id);
    EXPECT_TRUE(spinUntil([&] { return QGuiApplication::focusWindow() == harness->window(); }))
        << "the window stays behind the other one";
    EXPECT_FALSE(harness->window()->windowStates() & Qt::WindowMinimized);
}

} // namespace
