// The service's call events applied to the holder, and the call's fate after a reconnection.
#include "rtc_call_fixture.h"

#include "domain/events/connection_events.h"
#include "domain/events/voice_channel_events.h"

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// Each test drives the holder from outside, with service frames, bus events and the test clock,
// then reads the holder's state beside what the fakes recorded. Steps of the media engine are held
// and opened by name, which lets a frame land in the middle of a set-up.
struct CallEventsTest : RtcCallFixture {
    // The user's direct call with Bob in room-1, answered.
    void activeDirectCall() {
        Pending<bool> call(holder->startCall(QStringLiteral("dm-1"), std::nullopt, QStringLiteral("Bob")));
        settle();
        // A failed ASSERT in a void helper returns from the helper alone, so the calling test runs
        // on; its own checks then fail as well.
        ASSERT_TRUE(call.done() && call.value());
        // Starting the call lists only the user as a participant; Bob becomes the second through
        // this frame.
        frame("voice.joined", {{"room_id", "room-1"}, {"user_id", "bob"}, {"username", "Bob"}});
    }
    // Bob's call in the text channel "text-1", as its start notice tells the user.
    void bobsChannelCall(const QString &roomId = QStringLiteral("room-7")) {
        // Unlike the direct-call notices below, this one carries no is_direct. The conversation is
        // fixed, so a different roomId means another room in the same channel.
        frame("voice.room_created_notification",
              {{"room_id", roomId}, {"conversation_id", "text-1"}, {"created_by", "bob"}, {"created_by_username", "bob"}});
    }
    // The voice snapshot of space-1 listing these rooms (conversation, room, whether the user is in it).
    void snapshot(const QList<VoiceSyncActiveRoom> &rooms) {
        VoiceSyncSnapshot snap;
        snap.activeRooms = rooms;
        // The set of conversations is built from the same list, so the two parts of the snapshot
        // can't contradict each other. An empty list is a valid snapshot: nothing is running in
        // space-1.
        for (const VoiceSyncActiveRoom &room : rooms) snap.allActiveConversationIds.insert(room.conversationId);
        // The time comes from the test clock, so the snapshot is dated on the same time line that
        // the tests advance.
        snap.timestamp = clock.now().toUTC();
        bus.emit(VoiceSyncedEvent(QStringLiteral("space-1"), snap));
        pumpEvents();
    }
    // Requests are kept in order, with repeats, from the whole test so far. Comparing with a
    // one-room list therefore checks which room was asked for and that it was asked for once.
    QStringList roomsAskedFor() const {
        QStringList rooms;
        for (const auto &request : ws.requestsOf("voice.state.get")) rooms << request.payload->value("room_id").toString();
        return rooms;
    }
};

TEST_F(CallEventsTest, FramesDuringTheSetUpAreAppliedOnceTheCallIsActive) {
    // The hold has to be in place before the call starts, or the set-up could run past the audio
    // step before Bob's frame arrives.
    engine.hold("audio");
    Pending<bool> call(holder->startCall(QStringLiteral("dm-1"), std::nullopt, QStringLiteral("Bob")));
    pumpEvents();
    frame("voice.joined", {{"room_id", "room-1"}, {"user_id", "bob"}, {"username", "Bob"}});
    EXPECT_EQ(holder->participants().size(), 1) << "only the user while the room is set up";
    engine.open("audio");
    pumpEvents();
    ASSERT_EQ(status(), RtcCallStatus::active);
    ASSERT_EQ(holder->participants().size(), 2);
    // The user stays first in the list, and Bob, whose frame had to wait for the set-up, follows
    // at index 1.
    EXPECT_EQ(holder->participants().at(1).userId, "bob");
    settle();
}

TEST_F(CallEventsTest, TheOtherSideHangingUpEndsTheCallWithoutAnError) {
    activeDirectCall();
    frame("voice.room_ended_notification", {{"room_id", "room-1"}, {"ended_by_username", "Bob"}});
    EXPECT_EQ(status(), RtcCallStatus::ended);
    // The empty error is what tells a hang-up from a failure; the reason goes to endNotice
    // instead.
    EXPECT_FALSE(holder->state().error);
    EXPECT_EQ(holder->state().endNotice, QStringLiteral("Звонок завершен Bob"));
    // The ended state and its notice stay on show until this delay runs out; only then does the
    // holder go back to idle.
    clock.advance(RtcProvider::kClearAfterRoomEnded);
    pumpEvents();
    EXPECT_EQ(status(), RtcCallStatus::idle);
    EXPECT_FALSE(holder->state().endNotice);
    // The last engine step must be the reset, with no set-up step after it, so no media outlives
    // the call.
    EXPECT_TRUE(engine.steps.endsWith("reset"));
}

// The callee declines while the caller's media is still being set up: the service ends the room,
// and the caller's set-up then fails on the closed room. The caller sees the call ended, no failure.
TEST_F(CallEventsTest, TheRoomEndingDuringTheSetUpEndsTheCallRatherThanFailingIt) {
    engine.hold("audio");
    Pending<bool> call(holder->startCall(QStringLiteral("dm-1"), std::nullopt, QStringLiteral("Bob")));
    pumpEvents();
    ASSERT_EQ(status(), RtcCallStatus::connecting);
    frame("voice.room_ended_notification", {{"room_id", "room-1"}, {"ended_by_username", "Bob"}});
    EXPECT_EQ(status(), RtcCallStatus::ended);
    // The failure is armed while the step is still held, so it strikes only after the room has
    // ended. Opening first would let the audio step succeed.
    engine.fail.insert("audio", "transport not found");
    engine.open("audio");
    settle();
    EXPECT_EQ(status(), RtcCallStatus::ended) << "the failed set-up of the ended room writes nothing";
    EXPECT_FALSE(holder->state().error);
    EXPECT_EQ(holder->state().endNotice, QStringLiteral("Звонок завершен Bob"));
    clock.advance(RtcProvider::kClearAfterRoomEnded);
    pumpEvents();
    EXPECT_EQ(status(), RtcCallStatus::idle);
    // The task that started the call must finish although its room is gone; its result is left
    // open here.
    EXPECT_TRUE(call.done());
}

TEST_F(CallEventsTest, TheClearAfterARoomEndedSparesACallThatBeganMeanwhile) {
    voiceChannels({});
    activeDirectCall();
    // This frame names nobody in ended_by_username, so the notice falls back to a general wording
    // for the other participant.
    frame("voice.room_ended_notification", {{"room_id", "room-1"}});
    EXPECT_EQ(holder->state().endNotice, QStringLiteral("Звонок завершен Другой участник"));
    // Ann's call arrives one second after room-1 ended, and the clock then moves one more. A
    // clearing that comes due for room-1 has to notice that the state now belongs to room-2, or it
    // would wipe the incoming call and silence its ringing.
    clock.advance(1s);
    frame("voice.room_created_notification",
          {{"room_id", "room-2"}, {"conversation_id", "dm-2"}, {"created_by", "ann"}, {"created_by_username", "Ann"}, {"is_direct", true}});
    ASSERT_EQ(status(), RtcCallStatus::incoming);
    clock.advance(1s);
    pumpEvents();
    EXPECT_EQ(status(), RtcCallStatus::incoming);
    EXPECT_EQ(holder->state().roomId, QStringLiteral("room-2"));
    EXPECT_TRUE(sounds.isRinging());
}

TEST_F(CallEventsTest, EachProducerGetsOneConsumerAndAClosedOneKeepsNoStream) {
    activeDirectCall();
    // With the consume held, the repeated frame and the monitoring round both come while cam-1 has
    // no stream yet. That makes three occasions to consume it, of which only the first may lead to
    // a request.
    engine.hold("consume:cam-1");
    const QJsonObject cam = remoteProducer("cam-1", "bob", "video");
    frame("voice.new_producer", cam);
    frame("voice.new_producer", cam);
    clock.advance(RtcProvider::kMonitoringInterval);  // the monitoring finds the stream still missing
    pumpEvents();
    engine.open("consume:cam-1");
    pumpEvents();
    EXPECT_EQ(ws.count("voice.consume"), 1);
    EXPECT_EQ(engine.consumed, QStringList{"cam-1"});
    EXPECT_TRUE(media.remoteStreams().contains("cam-1"));

    // Here the producer closes before its stream exists, so there is nothing to remove at that
    // moment. The consume that finishes later has to find the producer gone and drop its own
    // result.
    engine.hold("consume:mic-2");
    frame("voice.new_producer", remoteProducer("mic-2", "bob"));
    frame("voice.producer_closed", {{"producer_id", "mic-2"}});
    engine.open("consume:mic-2");
    pumpEvents();
    EXPECT_FALSE(media.remoteStreams().contains("mic-2")) << "the stream of a closed producer is dropped";
    EXPECT_FALSE(holder->remoteProducers().contains("mic-2"));
    // The one resume belongs to cam-1; a second would mean that the closed mic-2 had been started
    // too.
    EXPECT_EQ(ws.count("voice.consumer.resume"), 1);
}

TEST_F(CallEventsTest, AParticipantWhoLeavesTakesTheirStreams) {
    // Bob's microphone is there before the user joins, so its stream must come up with the call,
    // without a voice.new_producer frame.
    existingProducers = {remoteProducer("their-mic", "bob")};
    activeDirectCall();
    ASSERT_TRUE(media.remoteStreams().contains("their-mic"));
    // No voice.producer_closed follows, so the departure alone has to clear Bob's streams and
    // producers.
    frame("voice.left", {{"room_id", "room-1"}, {"user_id", "bob"}});
    EXPECT_EQ(holder->participants().size(), 1);
    // Bob is gone from the participants but remembered among those who left.
    EXPECT_TRUE(holder->leftParticipants().contains("bob"));
    EXPECT_TRUE(media.remoteStreams().isEmpty());
    EXPECT_TRUE(holder->remoteProducers().isEmpty());
}

TEST_F(CallEventsTest, AMissedCallStopsRinging) {
    voiceChannels({});
    frame("voice.room_created_notification", {{"room_id", "room-3"}, {"conversation_id", "dm-1"}, {"created_by", "bob"}, {"is_direct", true}});
    ASSERT_TRUE(sounds.isRinging());
    frame("voice.call_missed_notification", {{"room_id", "room-3"}, {"conversation_id", "dm-1"}, {"caller_id", "bob"}});
    EXPECT_EQ(status(), RtcCallStatus::idle);
    EXPECT_FALSE(sounds.isRinging());
    // The room must be forgotten as well as the ringing stopped, or the conversation would go on
    // offering a call that is over.
    EXPECT_FALSE(holder->activeRoomForConversation("dm-1"));
}

TEST_F(CallEventsTest, VoicePresenceGoesOutForTheConversationList) {
    // The user is in no call here: presence is passed on as an event whatever the holder's own
    // state.
    frame("voice.presence_updated", {{"conversation_id", "voice-1"}, {"room_id", "room-8"}, {"participants_count", 2}});
    pumpEvents();
    ASSERT_EQ(events.count("VoicePresenceUpdatedEvent"), 1);
    EXPECT_TRUE(events.texts().last().contains("voice-1"));
}

// --- After a reconnection -------------------------------------------------------------------

TEST_F(CallEventsTest, TheCreatorOfADirectCallJoinsAgainAndHasMediaAfterAReconnection) {
    activeDirectCall();
    // Counted after the call's own join, so one more means exactly one new join after the
    // reconnection.
    const qsizetype joinsBefore = ws.count("voice.join");
    // The reply names the user as the room's creator, which is what selects joining again; with
    // another creator the call is offered as incoming, as the next test shows.
    ws.replyWith("voice.state.get", QJsonObject{{"room", QJsonObject{{"room_id", "room-1"}, {"conversation_id", "dm-1"},
                                                                       {"created_by", "me"}}}});
    // Clearing the record leaves only the steps of the second set-up to compare. The old media
    // must be reset before the engine is initialized and given its send, receive and audio steps
    // anew.
    engine.steps.clear();
    bus.emit(WebSocketConnectedEvent(true, std::chrono::milliseconds(5000)));
    pumpEvents();
    settle();
    EXPECT_EQ(status(), RtcCallStatus::active);
    ASSERT_EQ(ws.count("voice.join"), joinsBefore + 1);
    EXPECT_EQ(ws.requestsOf("voice.join").last().payload->value("room_id").toString(), "room-1");
    EXPECT_EQ(engine.steps, (QStringList{"reset", "initialize", "send", "recv", "audio"}))
        << "\"active\" again only with media";
}

TEST_F(CallEventsTest, AReconnectionOutcomeDependsOnTheCallAndItsRoom) {
    struct Case {
        const char *name;
        bool roomFound;
        QString creator;
        RtcCallStatus expected;
        std::optional<QString> error;
    };
    const QList<Case> cases = {
        {"room gone", false, "me", RtcCallStatus::idle, std::nullopt},
        {"other member's call", true, "bob", RtcCallStatus::incoming, std::nullopt},
        {"creator cannot join again", true, "me", RtcCallStatus::idle,
         QStringLiteral("Не удалось переподключиться. Попробуйте выйти и войти снова.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        startAfresh();
        // The previous round left voice.join answering with an error, so the good reply is put
        // back before the next call starts.
        ws.setHandler("voice.join", [this](const FakeWebSocketClient::Request &) {
            return QJsonObject{{"type", "voice.join.response"}, {"payload", callJoinReply(nextRoom)}};
        });
        activeDirectCall();
        if (c.roomFound)
            ws.replyWith("voice.state.get",
                         QJsonObject{{"room", QJsonObject{{"room_id", "room-1"}, {"conversation_id", "dm-1"}, {"created_by", c.creator},
                                                          {"participants", QJsonArray{QJsonObject{{"user_id", c.creator}, {"username", "Bob"}}}}}}});
        else
            ws.replyError("voice.state.get", "room not found");
        // Refused only now, once the call is up, so the first join succeeds and a later one fails.
        // In the creator's case this refusal produces the expected error text.
        ws.replyError("voice.join", "room closed");
        bus.emit(WebSocketConnectedEvent(true, std::chrono::milliseconds(5000)));
        settle();
        EXPECT_EQ(status(), c.expected);
        EXPECT_EQ(holder->state().error, c.error);
        EXPECT_FALSE(sounds.isRinging()) << "a call offered again after a reconnection does not ring";
        // The round with Bob's room ends on an incoming call, so each round is closed by leaving
        // before the next begins.
        runTask(holder->leaveCall());
    }
}

TEST_F(CallEventsTest, AVoiceChannelIsJoinedAgainWhenTheListShowsItsRoomRunning) {
    voiceChannels({"voice-1"});
    Pending<bool> joined(holder->joinVoiceChannel(QStringLiteral("voice-1")));
    settle();
    ASSERT_TRUE(holder->isInVoiceChannel());
    bus.emit(WebSocketConnectedEvent(true, std::chrono::milliseconds(500)));
    pumpEvents();
    // The reconnection alone drops the user to idle without an error; joining again waits for the
    // channel list.
    EXPECT_EQ(status(), RtcCallStatus::idle);
    EXPECT_FALSE(holder->state().error);

    Conversation channel;
    channel.id = QStringLiteral("voice-1");
    VoiceRuntime runtime;
    runtime.active = true;
    runtime.roomId = QStringLiteral("room-1");
    channel.voiceRuntime = runtime;
    bus.emit(VoiceChannelsLoadedEvent(QStringLiteral("space-1"), {channel}));
    pumpEvents();
    // Counted after the list has arrived but before the delay. A join made at once would already
    // be in this number, and the check for one more would fail.
    const qsizetype joins = ws.count("voice.join");
    clock.advance(RtcProvider::kBeforeVoiceChannelRejoin);
    settle();
    EXPECT_EQ(ws.count("voice.join"), joins + 1);
    EXPECT_TRUE(holder->isInVoiceChannel());
}

// A snapshot lists one space's rooms, and the notices name no space: a known room the snapshot
// leaves out is asked for, and only the service's "not found" drops it.
TEST_F(CallEventsTest, AKnownRoomTheSnapshotLeavesOutGoesOnlyWhenTheServiceHasItNoMore) {
    struct Case {
        const char *name;
        // The answer is a function because the cases differ in kind: one is a normal reply, the
        // others are errors that differ by code.
        std::function<void(FakeWebSocketClient &)> answer;
        bool offered;
    };
    const QList<Case> cases = {
        {"it runs (in another space)",
         [](FakeWebSocketClient &ws) {
             // The reply names no creator, so the "bob" checked at the end can only have been kept
             // from the start notice.
             ws.replyWith("voice.state.get", QJsonObject{{"room", QJsonObject{{"room_id", "room-7"}, {"conversation_id", "text-1"}}}});
         },
         true},
        {"it ended unseen", [](FakeWebSocketClient &ws) { ws.replyError("voice.state.get", "room not found", {{"code", "NOT_FOUND"}}); },
         false},
        {"the service fails", [](FakeWebSocketClient &ws) { ws.replyError("voice.state.get", "internal error", {{"code", "INTERNAL"}}); },
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        startAfresh();
        voiceChannels({});
        bobsChannelCall();
        ASSERT_TRUE(holder->activeRoomForConversation("text-1"));
        // The answer must be ready before the snapshot, which triggers the request and pumps the
        // events straight away.
        c.answer(ws);
        snapshot({});
        EXPECT_EQ(roomsAskedFor(), QStringList{"room-7"});
        const std::optional<ActiveRoomInfo> offered = holder->activeRoomForConversation("text-1");
        ASSERT_EQ(offered.has_value(), c.offered);
        if (offered) {
            EXPECT_EQ(offered->createdByUsername, "bob") << "a room still running keeps its starter";
        }
    }
}

TEST_F(CallEventsTest, TheRoomsASnapshotListsAreOfferedWithoutAsking) {
    voiceChannels({});
    bobsChannelCall(QStringLiteral("room-7"));
    frame("voice.room_created_notification", {{"room_id", "room-8"}, {"conversation_id", "text-2"}, {"created_by", "cara"}});
    // Were a room asked for after all, this answer would declare it gone, so a needless request
    // could also cost a valid offer.
    ws.replyError("voice.state.get", "room not found", {{"code", "NOT_FOUND"}});
    // Known before are room-7 in text-1 and room-8 in text-2. Afterwards text-1 keeps room-7,
    // text-2 moves to room-12, text-3 gains room-9, and text-4 is not offered because the user is
    // already in room-10.
    snapshot({{"text-1", "room-7", false, {}},
              {"text-2", "room-12", false, {}},  // room-8 ended and another began during the outage
              {"text-3", "room-9", false, {}},   // began during the outage
              {"text-4", "room-10", true, {}}}); // the user's other device is in it
    EXPECT_TRUE(roomsAskedFor().isEmpty()) << "every known room was listed or replaced";
    ASSERT_TRUE(holder->activeRoomForConversation("text-1"));
    EXPECT_EQ(holder->activeRoomForConversation("text-1")->createdByUsername, "bob") << "a room still running keeps its starter";
    ASSERT_TRUE(holder->activeRoomForConversation("text-2"));
    EXPECT_EQ(holder->activeRoomForConversation("text-2")->roomId, "room-12");
    ASSERT_TRUE(holder->activeRoomForConversation("text-3"));
    EXPECT_EQ(holder->activeRoomForConversation("text-3")->roomId, "room-9");
    // No start notice ever came for room-9, so there is no starter's name to show.
    EXPECT_FALSE(holder->activeRoomForConversation("text-3")->createdByUsername);
    EXPECT_FALSE(holder->activeRoomForConversation("text-4"));
}

// The user's own call is the recovery's to judge; a second snapshot while a room is asked for
// asks nothing twice, and the one answer settles it.
TEST_F(CallEventsTest, TheOwnCallIsNotAskedForAndARoomIsAskedForOnce) {
    voiceChannels({});
    activeDirectCall();
    bobsChannelCall();
    // Holding the reply keeps the first request open while the second snapshot arrives.
    ws.holdReplies("voice.state.get");
    snapshot({});
    snapshot({});
    // The snapshots leave out both room-1 and room-7, yet only room-7 is asked for, and once.
    EXPECT_EQ(roomsAskedFor(), QStringList{"room-7"});
    // The error is set before the release, so the request still waiting receives it and room-7 is
    // dropped.
    ws.replyError("voice.state.get", "room not found", {{"code", "NOT_FOUND"}});
    ws.release("voice.state.get");
    pumpEvents();
    EXPECT_FALSE(holder->activeRoomForConversation("text-1"));
    EXPECT_EQ(status(), RtcCallStatus::active) << "the user's call goes on";
    // With room-7 forgotten, a third snapshot has nothing left to ask about, and the list of
    // requests stays as it was.
    snapshot({});
    EXPECT_EQ(roomsAskedFor(), QStringList{"room-7"}) << "nothing else is known";
}

TEST_F(CallEventsTest, SignOutForgetsTheCallAndEveryKnownRoom) {
    voiceChannels({"voice-1"});
    frame("voice.room_created_notification", {{"room_id", "room-9"}, {"conversation_id", "voice-1"}, {"created_by", "bob"}});
    // The user's call is in dm-1 while Bob's room runs in voice-1, so signing out has both a call
    // of its own and a merely known room to clear.
    activeDirectCall();
    ASSERT_TRUE(holder->hasActiveCallInConversation("voice-1"));
    runTask(holder->resetForSignOut());
    EXPECT_EQ(status(), RtcCallStatus::idle);
    EXPECT_TRUE(holder->activeRooms().isEmpty());
    EXPECT_TRUE(holder->voiceChannelIds().isEmpty());
    EXPECT_FALSE(holder->hasActiveCallInConversation("voice-1"));
}

} // namespace
