// Notifications end to end: member A's client (the real WebSocket client, the notification holder,
// the push handler and the desktop notifications over D-Bus to a notification server of our own)
// and member B writing through a plain client, against the devservice in-process on loopback. B's
// messages in a channel, a direct chat and a thread reach A's notification server with their titles
// and bodies; invoking a notification's action asks to open its place; a 15-minute mute holds the
// channel back until it ends by the clock, and quiet hours hold back all but what breaks them.
#include "devservice_test_fixture.h"
#include "families/conversation_store.h"
#include "families/notify_store.h"

#include "core/logging/api_logger.h"
#include "data/datasources/websocket/frame_router.h"
#include "domain/events/connection_events.h"
#include "domain/events/notification_events.h"
#include "platform/desktop_notifications.h"
#include "presentation/providers/notifications/push_notification_handler.h"
#include "support/event_recorder.h"
#include "support/fake_notification_server.h"
#include "support/memory_storage_repository.h"
#include "support/notification_holder_parts.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::devservice;
using namespace vintorra::testing;

namespace {

// Member A's notification side, as the notifications module wires it.
struct NotifiedClient {
    // Signs the member in without a login request and then plays the connection manager's part by
    // publishing the connection event itself. The members are built in the order of their
    // declarations below, not in the order of this list, and those not named here use their own
    // initializers.
    NotifiedClient(DevServiceFixture &f, const DevUser &user)
        : config(f.config), ws(config, bus, seq, f.clock), router(ws),
          requests(ws, config, logger),
          holder({requests.getSettings, requests.updateSettings, requests.mute, requests.unmute, requests.registerEndpoint,
                  requests.deactivate},
                 tokens, frames, bus, f.clock),
          handler(*desktop, bus, frames) {
        // The decoder joins the router before the connection is opened, so no notification frame
        // can arrive while nothing decodes it.
        router.add(frames);
        // The callback gets the payload back when a notification's action is invoked, and the
        // handler turns it into the events the tests record on the bus. It captures this, so the
        // client must stay where it was built.
        desktop->initialize({QStringLiteral("Quorvalin"), {}, {}},
                            [this](const QString &payload) { handler.onNotificationTapped(payload); });
        // The handler gets a call into the holder and not a copy of the settings, so a call made
        // after a mute or a reload of the settings sees the new state.
        handler.setSettingsFacts([this](const QString &c, const QString &s, bool mention) {
            return holder.messageFacts(c, s, mention);
        });
        const IssuedTokens issued = f.service.accounts().openSession(user, "test", "desktop", "test");
        // The connection has to stand before the event below is published, because the loading and
        // registering it sets off go to the service over this connection.
        runTask(ws.connect(config.wsUrl, issued.accessToken));
        // The connection event the connection manager publishes: settings load, endpoint registers.
        bus.emit(WebSocketConnectedEvent(false));
    }
    // Closes the connection while the holder and the handler still exist and turns the event loop
    // once more, so that whatever the closing sets off runs on living objects and not in the
    // middle of their destruction.
    ~NotifiedClient() {
        ws.disconnect();
        pumpEvents();
    }

    ApiConfig config;
    EventBus bus;
    // Lives and dies with this client. A second client of the same member starts with nothing
    // stored, so what it knows after a restart has come from the service.
    MemoryStorageRepository storage;
    SeqTracker seq{storage};
    ApiLogger logger{LogLevel::error};
    WebSocketClientImpl ws;
    FrameRouter router;
    NotificationFrameDecoder frames;
    NotificationRequestStack requests;
    FixedPushDeviceId tokens;
    NotificationProvider holder;
    // Declared before the handler, whose constructor dereferences it, and therefore also destroyed
    // after it.
    std::unique_ptr<DesktopNotifications> desktop = createDesktopNotifications();
    PushNotificationHandler handler;
};

// The notification server is a member of the fixture, so it is there before a test body builds a
// NotifiedClient, which connects its desktop side to it. The users are created by initializers
// that need the service, which the base fixture has built by then.
struct DevServiceNotificationsTest : DevServiceFixture {
    FakeNotificationServer server;
    DevUser &userA = newUser("alice");
    DevUser &userB = newUser("bob");
    QString space;
    QString channel;

    void SetUp() override {
        // Without a usable session bus the test is skipped and not failed. Skipping in SetUp also
        // keeps the test body from running.
        if (!server.available()) GTEST_SKIP() << "no private session bus with a free notification name";
        space = shareASpace(userA.id, {userB.id});
        const auto &store = service.stores().get<ConversationStore>();
        channel = store.list(userA.id, {{"space_id", space}}).payload.value("conversations").toArray().first()["conversation_id"].toString();
        // A missing conversation reads as an empty id through the whole chain of JSON lookups.
        // Stopping here keeps the tests from running against a channel that does not exist.
        ASSERT_FALSE(channel.isEmpty());
    }

    // The reference leads to the service's own record and not to a copy, so a test can change the
    // user afterwards and the service sees it, as the call test does with the names. A refused
    // creation throws from std::get.
    DevUser &newUser(const char *name) {
        auto created = service.accounts().createUser(name, QString::fromLatin1(name) + "@example.org", "password1");
        DevUser &user = *std::get<DevUser *>(created);
        user.emailVerified = true;
        return user;
    }

    // A connection with no notification side: nothing here registers an endpoint, which the test
    // of a user without one relies on.
    std::unique_ptr<WebSocketClientImpl> signedIn(const DevUser &user) {
        auto client = newClient();
        const IssuedTokens issued = service.accounts().openSession(user, "test", "desktop", "test");
        runTask(client->connect(config.wsUrl, issued.accessToken));
        return client;
    }
    // Returns once the service has answered, with the new message's id, or an empty string if the
    // reply holds no message. The push to the other member may still be on its way then.
    QString write(WebSocketClient &client, const QString &conversationId, const QString &text) {
        const QJsonObject reply = request(client, "message.send", QJsonObject{{"conversation_id", conversationId}, {"text", text}});
        return payloadOf(reply).value("message").toObject().value("message_id").toString();
    }
    // The count covers the whole test and not just the latest message, so successive calls pass 1,
    // 2, 3. Only the newest body is compared, and it is not looked at when the wait runs out, so
    // an empty list is not touched for a count of at least 1.
    bool notifiedOf(const QString &body, qsizetype count) {
        return spinUntil([&] { return server.shown().size() >= count; }, 3000) && server.shown().last().body == body;
    }
};

TEST_F(DevServiceNotificationsTest, ChannelDirectChatAndThreadReachTheNotificationServerAndOpenTheirPlace) {
    NotifiedClient alice(*this, userA);
    // Registration runs on after the constructor returns, and without an endpoint the service
    // sends no desktop push, so a message written too early would be lost to this test.
    ASSERT_TRUE(spinUntil([&] { return service.stores().get<NotifyStore>().hasEndpoint(userA.id); }));
    auto bob = signedIn(userB);
    EventRecorder taps(alice.bus);

    const QString rootId = write(*bob, channel, "в канал");
    ASSERT_TRUE(notifiedOf("в канал", 1));
    // A channel's title names the writer and the channel, while the direct chat below is titled
    // with the writer's name alone.
    EXPECT_TRUE(server.shown().last().summary.startsWith("bob в #")) << server.shown().last().summary.toStdString();

    const QJsonObject dm = payloadOf(request(*bob, "conversation.create",
                                             QJsonObject{{"space_id", space}, {"type", "chat"}, {"is_direct", true},
                                                         {"member_ids", QJsonArray{userA.id}}}));
    // The id is taken from the nested conversation object and, if it is not there, from the top
    // level of the reply, so either shape of answer will do. The thread's id below is looked up
    // the same way, with thread_id as its last resort.
    const QString direct = dm.value("conversation").toObject().value("conversation_id").toString(dm.value("conversation_id").toString());
    ASSERT_FALSE(direct.isEmpty());
    write(*bob, direct, "лично");
    ASSERT_TRUE(notifiedOf("лично", 2));
    EXPECT_EQ(server.shown().last().summary, "bob");

    const QJsonObject thread = payloadOf(request(*bob, "thread.create",
                                                 QJsonObject{{"parent_conversation_id", channel}, {"root_message_id", rootId},
                                                             {"title", "обсуждение"}}));
    const QString threadId = thread.value("thread").toObject().value("conversation_id").toString(
        thread.value("conversation_id").toString(thread.value("thread_id").toString()));
    ASSERT_FALSE(threadId.isEmpty()) << QJsonDocument(thread).toJson().toStdString();
    write(*bob, threadId, "в треде");
    ASSERT_TRUE(notifiedOf("в треде", 3));

    // A click on each: the place to open, with the thread's parent for the thread.
    pumpEvents(20);
    for (const auto &shown : server.shown()) server.invoke(shown.id);
    ASSERT_TRUE(spinUntil([&] { return taps.count("PushNotificationTappedEvent") == 3; }));
    // The clicks went out in the order the messages were written, so index 0 is the channel, 1 the
    // direct chat and 2 the thread.
    const QStringList texts = taps.texts().filter("PushNotificationTappedEvent");
    EXPECT_TRUE(texts.at(0).contains("conversationId: " + channel)) << texts.at(0).toStdString();
    EXPECT_TRUE(texts.at(1).contains("conversationId: " + direct)) << texts.at(1).toStdString();
    EXPECT_TRUE(texts.at(2).contains("parentConversationId: " + channel)) << texts.at(2).toStdString();
}

TEST_F(DevServiceNotificationsTest, AMuteHoldsTheChannelBackUntilItEndsAndQuietHoursHoldBackAllButWhatBreaksThem) {
    NotifiedClient alice(*this, userA);
    ASSERT_TRUE(spinUntil([&] { return service.stores().get<NotifyStore>().hasEndpoint(userA.id); }));
    auto bob = signedIn(userB);

    // 900 seconds are the 15 minutes that the loop below lets pass.
    ASSERT_TRUE(runTask(alice.holder.muteConversation(channel, 900, false)));
    ASSERT_TRUE(alice.holder.getMuteState(channel)->until);
    write(*bob, channel, "не слышно");
    // There is nothing to wait for when nothing should come, so the event loop gets a fixed number
    // of turns before the list is checked to be empty.
    pumpEvents(30);
    EXPECT_TRUE(server.shown().isEmpty());

    // A quarter of an hour in steps, so that the heartbeats on both connections are answered.
    for (int i = 0; i < 45; ++i) {
        // 45 steps of 20 seconds make 900, exactly the length of the mute, so it has to count as
        // over once its end is reached.
        clock.advance(std::chrono::seconds(20));
        pumpEvents(5);
    }
    EXPECT_FALSE(alice.holder.isMuted(channel));
    write(*bob, channel, "снова слышно");
    // A count of 1 with this body also shows that the message written during the mute was not
    // delivered late.
    ASSERT_TRUE(notifiedOf("снова слышно", 1));

    // Quiet hours: the service turns them on; only the user's break-through lets messages through.
    auto &prefs = service.stores().get<NotifyStore>().of(userA.id);
    // This writes into the service's own record, which tells the client nothing, so the holder has
    // to load its settings again before the next message is written.
    prefs.dnd = true;
    runTask(alice.holder.loadGlobalSettings());
    write(*bob, channel, "тихо");
    pumpEvents(30);
    // The one notification is the one from after the mute; the quiet message added none.
    EXPECT_EQ(server.shown().size(), 1);
    // Quiet hours stay on; this flag alone makes the difference for the next message.
    prefs.allowBreakDnd = true;
    runTask(alice.holder.loadGlobalSettings());
    write(*bob, channel, "пробилось");
    ASSERT_TRUE(notifiedOf("пробилось", 2));
}

// The voice family announces a ringing call and the invite family a join decision with these
// pushes; the notify family follows each with its desktop notification.
TEST_F(DevServiceNotificationsTest, ACallAndJoinDecisionsReachTheNotificationServerAndTheirClicksAreHeard) {
    NotifiedClient alice(*this, userA);
    ASSERT_TRUE(spinUntil([&] { return service.stores().get<NotifyStore>().hasEndpoint(userA.id); }));
    EventRecorder events(alice.bus);
    // The push below carries just the username bob, yet the expected title is the full name, so
    // both names must be in the service's record before the call is announced.
    userB.firstName = QStringLiteral("Боб");
    userB.lastName = QStringLiteral("Строев");

    const QString direct = service.stores()
                               .get<ConversationStore>()
                               .create(userB.id, {{"space_id", space}, {"is_direct", true}, {"member_ids", QJsonArray{userA.id}}})
                               .payload.value("conversation_id")
                               .toString();
    ASSERT_FALSE(direct.isEmpty());
    service.pushToUser(userA.id, QStringLiteral("voice.room_created_notification"),
                       {{"room_id", "room_1"}, {"conversation_id", direct}, {"created_by", userB.id},
                        {"created_by_username", "bob"}, {"is_direct", true}});
    // Waiting for the call's notification here fixes it at index 0, ahead of the pushes that
    // follow.
    ASSERT_TRUE(spinUntil([&] { return server.shown().size() == 1; }, 3000));
    EXPECT_EQ(server.shown().last().summary, "Боб Строев");
    EXPECT_EQ(server.shown().last().body, "Входящий звонок");
    // If no such event was recorded, value(0) gives an empty string and the expectation fails
    // without reading past the list.
    EXPECT_TRUE(events.texts().filter("IncomingPushCallEvent").value(0).contains("roomId: room_1"));
    // A room in a channel calls nobody: no notification comes between the call and the decisions.
    service.pushToUser(userA.id, QStringLiteral("voice.room_created_notification"),
                       {{"room_id", "room_2"}, {"conversation_id", channel}, {"created_by", userB.id},
                        {"created_by_username", "bob"}, {"is_direct", false}});

    service.pushToUser(userA.id, QStringLiteral("space.join_approved"), {{"space_id", space}, {"request_id", "jr_1"}});
    service.pushToUser(userA.id, QStringLiteral("space.join_rejected"),
                       {{"space_id", "sp_gone"}, {"request_id", "jr_2"}, {"reason", "Нет мест"}});
    // Three are the call and the two decisions. Had the room in the channel been announced too, it
    // would stand at index 1 and the titles below would not match.
    ASSERT_TRUE(spinUntil([&] { return server.shown().size() == 3; }, 3000));
    EXPECT_EQ(server.shown().at(1).summary, "Заявка одобрена");
    EXPECT_TRUE(server.shown().at(1).body.contains("«")) << server.shown().at(1).body.toStdString();
    EXPECT_EQ(server.shown().at(2).summary, "Заявка отклонена");
    // The push names a space the service does not have and carries a reason, but the body is this
    // general sentence and shows neither.
    EXPECT_EQ(server.shown().at(2).body, "Откройте Quorvalin, чтобы посмотреть детали.");

    pumpEvents(20);
    for (const auto &shown : server.shown()) server.invoke(shown.id);
    // The rejection is clicked last, so once its event is there the two clicks before it have been
    // heard as well.
    ASSERT_TRUE(spinUntil([&] { return events.count("SpaceJoinRejectedEvent") == 1; }));
    EXPECT_TRUE(events.texts().filter("PushNotificationTappedEvent").value(0).contains("conversationId: " + direct));
    EXPECT_TRUE(events.texts().filter("SpaceJoinApprovedEvent").value(0).contains("requestId: jr_1"));
    EXPECT_TRUE(events.texts().filter("SpaceJoinRejectedEvent").value(0).contains("requestId: jr_2"));
}

// Without a registered endpoint the service pushes nothing for the desktop.
TEST_F(DevServiceNotificationsTest, AUserWithoutAnEndpointGetsNoDesktopPushes) {
    auto alice = signedIn(userA);
    QStringList types;
    QObject::connect(alice.get(), &WebSocketClient::messageStream, alice.get(),
                     [&types](const QJsonObject &frame) { types << frame.value("type").toString(); });
    auto bob = signedIn(userB);
    write(*bob, channel, "без уведомления");
    service.pushToUser(userA.id, QStringLiteral("space.join_approved"), {{"space_id", space}, {"request_id", "jr_1"}});
    // Both ordinary pushes must arrive first. They prove that the connection delivers, which gives
    // the absence of notification pushes below its meaning.
    ASSERT_TRUE(spinUntil([&] { return types.contains("space.join_approved") && types.contains("message.new"); }));
    pumpEvents(20);
    EXPECT_TRUE(types.filter("notification.push.").isEmpty()) << types.join(' ').toStdString();
}

TEST_F(DevServiceNotificationsTest, AMuteSurvivesARestart) {
    {
        // The inner scope ends this client, connection and storage included, before the second one
        // is built.
        NotifiedClient before(*this, userA);
        ASSERT_TRUE(spinUntil([&] { return service.stores().get<NotifyStore>().hasEndpoint(userA.id); }));
        // A length of 0 does not mean a mute that is over at once: it still holds for the client
        // built below.
        ASSERT_TRUE(runTask(before.holder.muteConversation(channel, 0, false)));
    }
    NotifiedClient after(*this, userA);
    // The new client learns of the mute when it loads its settings after connecting, hence the
    // wait.
    ASSERT_TRUE(spinUntil([&] { return after.holder.isMuted(channel); }));
    auto bob = signedIn(userB);
    write(*bob, channel, "после перезапуска");
    pumpEvents(30);
    EXPECT_TRUE(server.shown().isEmpty());
}

} // namespace
