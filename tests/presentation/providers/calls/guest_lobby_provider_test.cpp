// The lobby of the room the holder follows: the events that change it, the folded reload, and the
// admit and reject decisions with their guards and failures.
#include "guest_holders_fixture.h"

using namespace vintorra;
using namespace vintorra::testing;

namespace {

using GuestLobbyProviderTest = GuestHoldersFixture;

TEST_F(GuestLobbyProviderTest, ABurstOfLobbyChangesReloadsOnceHalfASecondAfterTheLast) {
    loadGuests({waitingGuestJson("g_1", "Анна")});
    // Forgets the request of the first load, so the counts below start at zero.
    ws.clearRequests();
    ws.replyWith("voice.guest.list", {{"guests", QJsonArray{waitingGuestJson("g_1", "Анна"), waitingGuestJson("g_2", "Борис")}}});
    // Each notice starts the wait again. They come at 0, 200 and 400 ms and the loop ends at 600
    // ms, which is more than half a second after the first notice but only 200 ms after the last,
    // so nothing may have been asked yet.
    for (int i = 0; i < 3; ++i) {
        deliver(GuestLobbyUpdatedEvent("r1"));
        clock.advance(Millis(200));
        pumpEvents();
    }
    EXPECT_EQ(ws.count("voice.guest.list"), 0);
    // 200 ms have passed since the last notice, so 299 more stop one short of the 500 that start
    // the reload.
    clock.advance(Millis(299));
    pumpEvents();
    EXPECT_EQ(ws.count("voice.guest.list"), 0) << "499 ms after the last notice";
    clock.advance(Millis(1));
    // The clock only starts the reload; its reply still has to come through the event loop, hence
    // the spin instead of a direct check.
    ASSERT_TRUE(spinUntil([&] { return lobby.waitingCount() == 2; }));
    EXPECT_EQ(ws.count("voice.guest.list"), 1);
    EXPECT_EQ(ws.requestsOf("voice.guest.list").first().payload->value("room_id").toString(), "r1");

    deliver(GuestLobbyUpdatedEvent("other-room"));
    // This notice starts a new wait for the followed room. The 1000 ms below would be enough for
    // it to end, so an unchanged count shows that clearRoom stopped it.
    deliver(GuestLobbyUpdatedEvent("r1"));
    lobby.clearRoom();
    clock.advance(Millis(1000));
    pumpEvents();
    EXPECT_EQ(ws.count("voice.guest.list"), 1) << "another room's notice is ignored, and clearRoom cancels the pending reload";
}

TEST_F(GuestLobbyProviderTest, AWaitingGuestJoinsTheRoomFollowedOrBindsAnUnboundHolder) {
    struct Case {
        const char *name;
        // Empty means that no room is loaded before the event, so the holder follows none.
        std::optional<QString> boundTo;
        QString eventRoom;
        QString guestId;
        QStringList expected;
        QString roomAfter;
    };
    const QList<Case> cases = {
        {"unbound: binds and adds", std::nullopt, "r2", "g_9", {"g_9"}, "r2"},
        {"bound to it: appended", QString("r1"), "r1", "g_9", {"g_1", "g_9"}, "r1"},
        {"bound elsewhere: ignored", QString("r1"), "r2", "g_9", {"g_1"}, "r1"},
        {"already waiting: nothing", QString("r1"), "r1", "g_1", {"g_1"}, "r1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one holder, so the binding left by the row before is dropped first.
        lobby.clearRoom();
        if (c.boundTo) loadGuests({waitingGuestJson("g_1", "Анна")}, *c.boundTo);
        // Attached after the load, whose own signals must not be counted.
        QSignalSpy changes(&lobby, &GuestLobbyProvider::changed);
        // The clock stands still unless advanced, so the time the holder gives the new guest can
        // be compared exactly.
        const QDateTime arrival = clock.now();
        deliver(GuestWaitingEvent(c.eventRoom, c.guestId, "Гость", QString("Собеседование")));
        EXPECT_EQ(guestIds(), c.expected);
        EXPECT_EQ(lobby.roomIdText(), c.roomAfter);
        // The list starts with one guest after a load and none when unbound. For {g_1, g_9} 2 > 1
        // means added; for {g_1} 1 > 1 is false, and then no signal may be sent either.
        const bool added = c.expected.size() > (c.boundTo ? 1 : 0);
        EXPECT_EQ(changes.count(), added ? 1 : 0);
        if (added) {
            EXPECT_EQ(lobby.waitingGuests().last().requestedAt, arrival);
            EXPECT_EQ(lobby.waitingGuests().last().inviteLabel, QString("Собеседование"));
        }
    }
}

TEST_F(GuestLobbyProviderTest, AConnectionReloadsABoundLobbyAtOnce) {
    bus.emit(WebSocketConnectedEvent(true));
    pumpEvents();
    EXPECT_EQ(ws.count("voice.guest.list"), 0) << "unbound";
    // Binds the holder to r1 with an empty list, so the one guest awaited below can come only from
    // the reload.
    loadGuests({});
    ws.clearRequests();
    ws.replyWith("voice.guest.list", {{"guests", QJsonArray{waitingGuestJson("g_1", "Анна")}}});
    bus.emit(WebSocketConnectedEvent(true));
    // The clock is not advanced here, so a reload that waited the half second of a lobby notice
    // would never arrive.
    ASSERT_TRUE(spinUntil([&] { return lobby.waitingCount() == 1; }));
    EXPECT_EQ(ws.count("voice.guest.list"), 1);
}

TEST_F(GuestLobbyProviderTest, AdmitAllAdmitsEveryoneAtOnceAndKeepsOnlyTheOneWhoFailed) {
    loadGuests({waitingGuestJson("g_1", "Анна"), waitingGuestJson("g_2", "Борис"), waitingGuestJson("g_3", "Вера")});
    // The answer depends on the guest in the request: g_2 is refused, the others are admitted.
    ws.setHandler("voice.guest.admit", [](const FakeWebSocketClient::Request &request) {
        if (request.payload->value("guest_id").toString() == "g_2")
            return QJsonObject{{"type", "voice.guest.admit.response"}, {"payload", QJsonObject{{"error", "boom"}}}};
        return QJsonObject{{"type", "voice.guest.admit.response"}, {"payload", QJsonObject{{"admitted", true}}}};
    });
    // With the replies held, admitting one after another would show a single request below instead
    // of three.
    ws.holdReplies("voice.guest.admit");
    Pending<void> all(lobby.admitAll("r1"));
    pumpEvents();
    EXPECT_EQ(ws.count("voice.guest.admit"), 3) << "sent together, not one after another";
    EXPECT_TRUE(lobby.isAnyAdmitting());
    Pending<void> again(lobby.admitGuest("r1", "g_1"));
    pumpEvents();
    EXPECT_EQ(ws.count("voice.guest.admit"), 3) << "no second admit while one runs";
    ws.release("voice.guest.admit");
    ASSERT_TRUE(spinUntil([&] { return all.done(); }));
    // The outcome is taken guest by guest: the two admitted leave the list, and the refusal of g_2
    // neither keeps them nor is lost, as its error text is shown.
    EXPECT_EQ(guestIds(), QStringList{"g_2"});
    EXPECT_EQ(lobby.errorText(), "Не удалось допустить гостя");
    EXPECT_FALSE(lobby.isAnyAdmitting());
}

TEST_F(GuestLobbyProviderTest, ADecisionThatFailsWithAnInternalErrorStillTakesTheGuestAway) {
    struct Case {
        const char *name;
        bool admitting;
        QString failure;
        bool stays;
        QString shown;
    };
    // An error beginning with INTERNAL_ERROR, with or without more text, removes the guest and
    // shows nothing, just as a success does. Another error keeps the guest waiting and shows the
    // text of the decision that failed.
    const QList<Case> cases = {
        {"admit, internal error", true, "INTERNAL_ERROR: guest gone", false, ""},
        {"admit, other failure", true, "boom", true, "Не удалось допустить гостя"},
        {"reject, internal error", false, "INTERNAL_ERROR", false, ""},
        {"reject, other failure", false, "boom", true, "Не удалось отклонить гостя"},
        {"reject, success", false, "", false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Puts g_1 back, as the row before may have removed it. The error text must not carry over
        // either: the third row expects none right after the second left one.
        loadGuests({waitingGuestJson("g_1", "Анна")});
        const QString command = c.admitting ? "voice.guest.admit" : "voice.guest.reject";
        ws.replyWith(command, c.failure.isEmpty() ? QJsonObject{} : QJsonObject{{"error", c.failure}});
        runTask(c.admitting ? lobby.admitGuest("r1", "g_1") : lobby.rejectGuest("r1", "g_1"));
        EXPECT_EQ(lobby.waitingCount(), c.stays ? 1 : 0);
        EXPECT_EQ(lobby.errorText(), c.shown);
        // The guest must be released from both guards whatever the outcome, or a guest who stays
        // could not be decided on again.
        EXPECT_TRUE(lobby.admittingIds().isEmpty() && lobby.rejectingIds().isEmpty());
    }
}

TEST_F(GuestLobbyProviderTest, SignOutUnbindsAndDropsALateList) {
    ws.replyWith("voice.guest.list", {{"guests", QJsonArray{waitingGuestJson("g_1", "Анна")}}});
    ws.holdReplies("voice.guest.list");
    Pending<void> load(lobby.loadWaitingGuests("r1"));
    pumpEvents();
    // The list is still held, so its guest arrives after the reset and has to be thrown away.
    runTask(lobby.resetForSignOut());
    ws.release("voice.guest.list");
    ASSERT_TRUE(spinUntil([&] { return load.done(); }));
    EXPECT_EQ(lobby.waitingCount(), 0);
    // A binding left behind would make the next connection reload the lobby after the sign-out.
    EXPECT_FALSE(lobby.roomId().has_value());
}

} // namespace
