// Starting, accepting, joining and leaving calls: the state the views read, what goes to the service
// and what the media engine is asked, including every way a call is cancelled half-way.
#include "rtc_call_fixture.h"

#include "domain/events/connection_events.h"
#include "domain/events/notification_events.h"

using namespace vintorra;
using namespace vintorra::testing;

namespace {

using CallActionsTest = RtcCallFixture;

TEST_F(CallActionsTest, ADirectCallRingsBackConnectsAndIsLeftCleanly) {
    // Bob's microphone is in the room before the user joins, so the set-up has a track to consume
    // at its end.
    existingProducers = {remoteProducer("their-mic", "bob")};
    Pending<bool> call(holder->startCall(QStringLiteral("dm-1"), std::nullopt, QStringLiteral("Bob")));
    pumpEvents();
    ASSERT_EQ(status(), RtcCallStatus::active);
    EXPECT_EQ(holder->state().roomId, QStringLiteral("room-1"));
    EXPECT_EQ(holder->state().callerName, QStringLiteral("Bob"));
    // The service was asked for the direct call's room (two members at most), the media built in order.
    const QJsonObject asked = *ws.requestsOf("voice.join").first().payload;
    EXPECT_EQ(asked.value("conversation_id").toString(), "dm-1");
    EXPECT_EQ(asked.value("max_participants").toInteger(), 2);
    // The whole list is compared because the order counts: the device first, then both transports,
    // and only then the user's microphone and the track of the other side.
    EXPECT_EQ(engine.steps, (QStringList{"initialize", "send", "recv", "audio", "consume:their-mic"}));
    EXPECT_EQ(engine.loadedCapabilities(), "{\"codecs\":[]}");
    // One resume for the user's own microphone and one for the received track; a second one of
    // either would mean a repeated set-up.
    EXPECT_EQ(ws.count("voice.producer.resume"), 1);
    EXPECT_EQ(ws.count("voice.consumer.resume"), 1);
    EXPECT_TRUE(sounds.isRinging()) << "the ringback goes on until the other side joins";

    frame("voice.joined", {{"room_id", "room-1"}, {"user_id", "bob"}, {"username", "Bob"}});
    EXPECT_FALSE(sounds.isRinging());
    settle();
    // The state turns active before the flow behind startCall has to be over, so its result is
    // read only after settling.
    ASSERT_TRUE(call.done());
    EXPECT_TRUE(call.value());

    runTask(holder->leaveCall());
    EXPECT_EQ(roomsLeft(), QStringList{"room-1"});
    EXPECT_EQ(status(), RtcCallStatus::idle);
    EXPECT_TRUE(holder->participants().isEmpty());
    EXPECT_TRUE(media.remoteStreams().isEmpty());
    // The release comes last: a step after it would mean that the call that was left still used
    // the engine.
    EXPECT_EQ(engine.steps.last(), "reset");
}

TEST_F(CallActionsTest, ACallToAMemberWithoutADirectChatNamesTheMemberAndTakesTheNewChat) {
    // The reply names dm-new as its conversation, an id that the client has not seen before.
    ws.setHandler("voice.join", [](const FakeWebSocketClient::Request &) {
        return QJsonObject{{"type", "voice.join.response"}, {"payload", callJoinReply("room-7", {}, "dm-new")}};
    });
    // Without a conversation the space and the member are passed instead, and the member becomes
    // target_user_id in the request.
    Pending<bool> call(holder->startCall(std::nullopt, std::nullopt, QStringLiteral("Ann"), QStringLiteral("space-1"),
                                         QStringLiteral("ann")));
    pumpEvents();
    const QJsonObject asked = *ws.requestsOf("voice.join").first().payload;
    EXPECT_FALSE(asked.contains("conversation_id")) << "no empty conversation id is sent";
    EXPECT_EQ(asked.value("target_user_id").toString(), "ann");
    // The start had no conversation to put into the state, so this one can come only from the
    // reply.
    EXPECT_EQ(holder->state().conversationId, QStringLiteral("dm-new"));
    // Exactly one event tells the rest of the program about the chat that the call created.
    EXPECT_EQ(events.count("DirectChatCreatedByCallEvent"), 1);
    settle();
    EXPECT_TRUE(call.value());
}

// Each refusal dialect of "voice.join" as the user sees it; a "busy" answer naming a running room
// is no refusal: that room is joined.
TEST_F(CallActionsTest, RefusalsOfTheServiceBecomeTheirTexts) {
    struct Case {
        const char *name;
        QJsonObject payload;
        RtcCallStatus status;
        QString error;
    };
    // The limit replaces the service's own words, while a permission refusal and an unknown error
    // show the exception's text with its type in front. A reply without an error is still refused
    // if it names no room. From "BUSY:room-9" the client takes room-9 and joins it, so this row
    // alone ends active and without an error.
    const QList<Case> cases = {
        {"rate limit", {{"grpc_code", "RATE_LIMIT"}, {"grpc_error", "slow down"}}, RtcCallStatus::idle,
         "Превышен лимит создания голосовых каналов (10 в час). Попробуйте позже."},
        {"permission", {{"error", "not allowed"}, {"code", "PERMISSION_DENIED"}}, RtcCallStatus::idle,
         "PermissionException: not allowed (code: PERMISSION_DENIED)"},
        {"other", {{"error", "room is full"}}, RtcCallStatus::idle, "UnknownApiException: room is full"},
        {"no room", {{"ok", true}}, RtcCallStatus::idle, "Server returned empty room_id"},
        {"busy names a room", {{"error", "BUSY:room-9"}}, RtcCallStatus::active, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ws.clearRequests();
        // The first join gets the row's payload and a later one is answered as a join of the room
        // it names, which only the busy row reaches. The handler holds first and c by reference,
        // so no join may be sent once this pass of the loop is over.
        bool first = true;
        ws.setHandler("voice.join", [&](const FakeWebSocketClient::Request &request) {
            if (!first) return QJsonObject{{"type", "voice.join.response"}, {"payload", callJoinReply(request.payload->value("room_id").toString())}};
            first = false;
            return QJsonObject{{"type", "voice.join.response"}, {"payload", c.payload}};
        });
        Pending<bool> call(holder->startCall(QStringLiteral("dm-1"), std::nullopt, QStringLiteral("Bob")));
        settle();
        EXPECT_EQ(status(), c.status);
        EXPECT_EQ(holder->state().error.value_or(QString()), c.error);
        // Limited to the idle rows, because in the joined room nobody else has come yet and the
        // ringback may go on.
        EXPECT_FALSE(sounds.isRinging() && c.status == RtcCallStatus::idle) << "a refused call stops its ringback";
        if (c.status == RtcCallStatus::active) {
            // One join was answered busy, the other went to the room that the answer named.
            ASSERT_EQ(ws.count("voice.join"), 2);
            EXPECT_EQ(ws.requestsOf("voice.join").last().payload->value("room_id").toString(), "room-9");
            EXPECT_EQ(holder->state().roomId, QStringLiteral("room-9"));
        }
        // Ends the call that the busy row joined; the refused rows are idle already.
        runTask(holder->leaveCall());
    }
}

// The service found a room already running in the conversation and named it without its media
// parameters: the client joins that room by id and sets up from the join reply.
TEST_F(CallActionsTest, ARoomThatExistsIsJoinedByIdWhenTheReplyCarriesNoMedia) {
    ws.setHandler("voice.join", [](const FakeWebSocketClient::Request &request) {
        const QJsonObject asked = *request.payload;
        // The first request has no room_id and gets room-5 with an error text but no media
        // parameters. The second names room-5 and gets a full reply.
        if (asked.contains("room_id"))
            return QJsonObject{{"type", "voice.join.response"}, {"payload", callJoinReply(asked.value("room_id").toString())}};
        return QJsonObject{{"type", "voice.join.response"},
                           {"payload", QJsonObject{{"room_id", "room-5"}, {"error", "Room already exists in this conversation"}}}};
    });
    Pending<bool> call(holder->startCall(QStringLiteral("dm-1"), std::nullopt, QStringLiteral("Bob")));
    settle();
    ASSERT_TRUE(call.done());
    // The error text beside the room id must not count as a refusal, so the start still succeeds.
    EXPECT_TRUE(call.value());
    EXPECT_EQ(ws.requestsOf("voice.join").last().payload->value("room_id").toString(), "room-5");
    // The transport id belongs to the reply for room-5, which shows that the media was built from
    // the second answer and not from the first.
    EXPECT_EQ(engine.sendTransport.id, "send-room-5");
    EXPECT_EQ(holder->state().roomId, QStringLiteral("room-5"));
}

// The user leaves at each wait of a start, an accept and a voice-channel join: nothing more is
// written into the state, the media goes no further, and the room the service gave is left.
TEST_F(CallActionsTest, LeavingAtEveryWaitCancelsTheJoin) {
    enum class Entry { start, accept, voiceChannel };
    struct Case {
        const char *name;
        Entry entry;
        // A row fills either request or step and leaves the other empty, so the flow is stopped at
        // exactly one place.
        QString request;  // a held request, or
        QString step;     // a held media step
        // The rooms for which a leave is sent, in order and with repeats.
        QStringList roomsLeft;
    };
    // Accepting lists room-1 twice: the ring already named the room, so leaving sends one leave at
    // once, and the join answered afterwards brings another. A start held at room creation knows
    // no room until the late reply, so it sends one. Once the join is answered, a single leave is
    // enough wherever the media stops.
    const QList<Case> cases = {
        {"start: room creation", Entry::start, "voice.join", "", {"room-1"}},
        {"start: device", Entry::start, "", "initialize", {"room-1"}},
        {"start: send transport", Entry::start, "", "send", {"room-1"}},
        {"start: receive transport", Entry::start, "", "recv", {"room-1"}},
        {"start: roster", Entry::start, "voice.participants.list", "", {"room-1"}},
        {"start: microphone", Entry::start, "", "audio", {"room-1"}},
        {"start: existing producer", Entry::start, "", "consume:their-mic", {"room-1"}},
        {"accept: join", Entry::accept, "voice.join", "", {"room-1", "room-1"}},
        {"accept: device", Entry::accept, "", "initialize", {"room-1"}},
        {"voice channel: join", Entry::voiceChannel, "voice.join", "", {"room-1"}},
        {"voice channel: microphone", Entry::voiceChannel, "", "audio", {"room-1"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        startAfresh();
        existingProducers = {remoteProducer("their-mic", "bob")};
        // The hold is set before the call begins, or the flow could run past the wait that the row
        // is about.
        if (!c.request.isEmpty()) ws.holdReplies(c.request);
        if (!c.step.isEmpty()) engine.hold(c.step);
        // The three entries start the flow in different branches, so the pending call is created
        // in place there and outlives the switch.
        std::optional<Pending<bool>> call;
        switch (c.entry) {
        case Entry::start: call.emplace(holder->startCall(QStringLiteral("dm-1"), std::nullopt, QStringLiteral("Bob"))); break;
        case Entry::accept:
            // An accept needs a ringing call, so the service first announces Bob's room.
            frame("voice.room_created_notification",
                  {{"room_id", "room-1"}, {"conversation_id", "dm-1"}, {"created_by", "bob"}, {"is_direct", true}});
            voiceChannels({"voice-1"});
            ASSERT_EQ(status(), RtcCallStatus::incoming);
            call.emplace(holder->joinCall(QStringLiteral("room-1")));
            break;
        case Entry::voiceChannel: call.emplace(holder->joinVoiceChannel(QStringLiteral("voice-1"))); break;
        }
        pumpEvents();
        // A call that is already over was not stopped by the hold, and the row would then prove
        // nothing about leaving half-way.
        ASSERT_FALSE(call->done());
        // Steps asked before leaving are rightly there, so only those from this index on are
        // judged below.
        const qsizetype stepsBefore = engine.steps.size();

        // The leave has to finish by itself while the wait is still held; it must not depend on
        // the flow it cancels.
        runTask(holder->leaveCall());
        EXPECT_EQ(status(), RtcCallStatus::idle);
        EXPECT_FALSE(sounds.isRinging());
        // Only now is the held wait let go, so that its answer reaches a flow that has already
        // been cancelled.
        ws.release("voice.join");
        ws.release("voice.participants.list");
        engine.open(c.step);
        settle();
        ASSERT_TRUE(call->done());
        // The cancelled flow reports false but sets no error: the user chose to leave, so there is
        // nothing to tell them.
        EXPECT_FALSE(call->value());
        EXPECT_EQ(status(), RtcCallStatus::idle);
        EXPECT_FALSE(holder->state().error) << holder->state().error.value_or("").toStdString();
        EXPECT_FALSE(holder->state().roomId);
        EXPECT_EQ(roomsLeft(), c.roomsLeft);
        // Only the held step finished; nothing after it, and no stream of a cancelled call stays.
        for (const QString &later : engine.steps.mid(stepsBefore)) EXPECT_TRUE(later == "reset" || later == c.step) << later.toStdString();
        EXPECT_TRUE(media.remoteStreams().isEmpty());
        // The consumer is never resumed, so the service is not told to send media to somebody who
        // has left.
        EXPECT_EQ(ws.count("voice.consumer.resume"), 0);
    }
}

// A set-up that fails ends idle with what the user can act on, the media released.
TEST_F(CallActionsTest, SetUpFailuresBecomeTheUsersTexts) {
    struct Case {
        const char *step;
        const char *failure;
        QString shown;
    };
    // A refused microphone and one that cannot be started get advice of their own. Another failure
    // of the audio step keeps its text behind a general prefix, and a failure of the send
    // transport is shown unchanged, as the microphone has no part in it.
    const QList<Case> cases = {
        {"audio", "NotAllowedError: the user refused",
         "Доступ к микрофону запрещён. Включите доступ в настройках Windows > Конфиденциальность > Микрофон."},
        {"audio", "Could not start audio source",
         "Не удалось получить доступ к микрофону. Проверьте, не занят ли он другим приложением, и попробуйте переподключиться."},
        {"audio", "no such codec", "Failed to access microphone or camera: no such codec"},
        {"send", "transport refused", "transport refused"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.failure);
        startAfresh();
        // Maps one step to the text with which it fails; the steps before it succeed.
        engine.fail = {{c.step, c.failure}};
        Pending<bool> call(holder->startCall(QStringLiteral("dm-1"), std::nullopt, QStringLiteral("Bob")));
        settle();
        ASSERT_TRUE(call.done());
        EXPECT_FALSE(call.value());
        EXPECT_EQ(status(), RtcCallStatus::idle);
        EXPECT_EQ(holder->state().error, c.shown);
        // The failed set-up has to release by itself what it had already opened, as no leaveCall
        // follows here.
        EXPECT_EQ(engine.steps.last(), "reset");
        EXPECT_FALSE(sounds.isRinging());
        EXPECT_FALSE(holder->isInitializing());
    }
    engine.fail.clear();
}

TEST_F(CallActionsTest, CancellingBeforeTheRoomExistsStopsTheRingbackAndLeavesTheLateRoom) {
    ws.holdReplies("voice.join");
    Pending<bool> call(holder->startCall(QStringLiteral("dm-1"), std::nullopt, QStringLiteral("Bob")));
    pumpEvents();
    // The state and the ringback do not wait for the service: both are there while the room is
    // still being asked for.
    ASSERT_EQ(status(), RtcCallStatus::outgoing);
    ASSERT_TRUE(sounds.isRinging());

    runTask(holder->leaveCall());
    EXPECT_EQ(status(), RtcCallStatus::idle);
    EXPECT_FALSE(sounds.isRinging());
    // Without a room id there is nothing to leave yet, so the leave has to be made up for when the
    // reply comes.
    EXPECT_TRUE(roomsLeft().isEmpty()) << "no room yet";

    ws.release("voice.join");
    settle();
    EXPECT_FALSE(call.value());
    // The late reply shows that the service did make the room. Unless it is left now, the user
    // would stay in a call that they had cancelled.
    EXPECT_EQ(roomsLeft(), QStringList{"room-1"});
    // The cancellation is noticed before the first media step, so the device is never prepared.
    EXPECT_FALSE(engine.steps.contains("initialize"));
    EXPECT_EQ(status(), RtcCallStatus::idle);
}

TEST_F(CallActionsTest, ASecondVoiceChannelJoinWhileConnectingIsRefused) {
    voiceChannels({"voice-1"});
    // Stopping at the first media step keeps the first join in the connecting state, after its
    // request has been answered.
    engine.hold("initialize");
    Pending<bool> first(holder->joinVoiceChannel(QStringLiteral("voice-1")));
    pumpEvents();
    ASSERT_EQ(status(), RtcCallStatus::connecting);
    EXPECT_TRUE(holder->isConnectingToVoiceChannel());
    // The refusal comes at once, even though the first join is still held; the count below shows
    // that it never reached the service.
    EXPECT_FALSE(runTask(holder->joinVoiceChannel(QStringLiteral("voice-1"))));
    EXPECT_EQ(ws.count("voice.join"), 1);
    engine.open("initialize");
    settle();
    // The refused attempt must not disturb the first one, which goes on to the end when the device
    // is ready.
    EXPECT_TRUE(first.value());
    EXPECT_TRUE(holder->isInVoiceChannel());
    EXPECT_EQ(sounds.isRinging(), false);
}

TEST_F(CallActionsTest, DecliningTwiceSendsOneLeave) {
    voiceChannels({});
    frame("voice.room_created_notification",
          {{"room_id", "room-3"}, {"conversation_id", "dm-1"}, {"created_by", "bob"}, {"created_by_username", "Bob"}, {"is_direct", true}});
    ASSERT_EQ(status(), RtcCallStatus::incoming);
    EXPECT_EQ(holder->state().callerName, QStringLiteral("Bob"));
    EXPECT_TRUE(sounds.isRinging());
    // With the reply held, the second decline comes while the first is still waiting.
    ws.holdReplies("voice.leave");
    Pending<void> first(holder->declineCall(QStringLiteral("room-3")));
    Pending<void> second(holder->declineCall(QStringLiteral("room-3")));
    pumpEvents();
    ws.release("voice.leave");
    pumpEvents();
    // The second call must finish too, though it sends nothing: whoever waits for it would
    // otherwise hang.
    EXPECT_TRUE(first.done() && second.done());
    EXPECT_EQ(roomsLeft(), QStringList{"room-3"});
    EXPECT_EQ(status(), RtcCallStatus::idle);
    EXPECT_FALSE(sounds.isRinging());
}

TEST_F(CallActionsTest, ACallAnnouncedWithoutARoomDoesNotRing) {
    // Without a room id there is nothing that could be accepted or declined. The second event
    // differs only in having one, so it is the room that decides whether the call rings.
    bus.emit(IncomingPushCallEvent(QString(), QStringLiteral("Bob"), QStringLiteral("dm-1")));
    pumpEvents();
    EXPECT_EQ(status(), RtcCallStatus::idle);
    EXPECT_FALSE(sounds.isRinging());

    bus.emit(IncomingPushCallEvent(QStringLiteral("room-4"), QStringLiteral("Bob"), QStringLiteral("dm-1")));
    pumpEvents();
    EXPECT_EQ(status(), RtcCallStatus::incoming);
    EXPECT_TRUE(sounds.isRinging());
}

TEST_F(CallActionsTest, SwitchingCallsForgetsThePreviousRoom) {
    // The early started_at gives the old room a duration clearly above zero, so the zero checked
    // later can only mean that the room was forgotten.
    ws.replyWith("voice.state.get", QJsonObject{{"room", QJsonObject{{"room_id", "room-1"}, {"conversation_id", "dm-1"},
                                                                       {"created_by", "me"}, {"started_at", "2020-01-01T00:00:00Z"}}}});
    Pending<bool> call(holder->startCall(QStringLiteral("dm-1"), std::nullopt, QStringLiteral("Bob")));
    settle();
    bus.emit(GuestAdmittedEvent(QStringLiteral("room-1")));
    pumpEvents();
    // The room's details have to be loaded before the switch, or their absence afterwards would
    // prove nothing.
    ASSERT_TRUE(holder->currentRoom());
    EXPECT_GT(holder->callDuration(), Millis(1000));

    nextRoom = QStringLiteral("room-2");
    // Holding the next join opens the gap between the two calls, in which the old room is already
    // left and the new one not yet known.
    ws.holdReplies("voice.join");
    // There is no leaveCall before it: starting another call has to leave room-1 on its own.
    Pending<bool> next(holder->startCall(QStringLiteral("dm-2"), std::nullopt, QStringLiteral("Ann")));
    pumpEvents();
    EXPECT_EQ(roomsLeft(), QStringList{"room-1"});
    EXPECT_FALSE(holder->currentRoom()) << "the next call must not show the old room's duration or chat";
    EXPECT_EQ(holder->callDuration(), Millis(0));
    // The clock does not run by itself, so the time set aside after leaving a room has to be
    // passed by hand.
    clock.advance(RtcProvider::kAfterLeavingRoom);
    pumpEvents();
    ws.release("voice.join");
    settle();
    EXPECT_EQ(holder->state().roomId, QStringLiteral("room-2"));
}

// The connection closes while a request of the call is pending after the holder went away (the
// program closing): the failed request resumes the call's flow, which must touch no freed holder,
// send nothing more and ask nothing more of the media engine.
TEST_F(CallActionsTest, ARequestFailedByTheClosingConnectionFindsNoCallToWriteTo) {
    enum class Entry { start, accept, voiceChannel, leave, recovery };
    struct Case {
        const char *name;
        Entry entry;
        QString request;  // the request pending when the connection closes
    };
    const QList<Case> cases = {
        {"start: room creation", Entry::start, "voice.join"},
        {"start: roster", Entry::start, "voice.participants.list"},
        {"start: microphone", Entry::start, "voice.produce"},
        {"start: existing producer", Entry::start, "voice.consume"},
        {"accept: join", Entry::accept, "voice.join"},
        {"voice channel: join", Entry::voiceChannel, "voice.join"},
        {"leave", Entry::leave, "voice.leave"},
        {"recovery: room state", Entry::recovery, "voice.state.get"},
    };
    // The socket then fails the requests it still holds when it closes, which is what resumes the
    // waiting flows below.
    ws.closingFailsHeldRequests = true;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        startAfresh();
        // The row before closed the connection, and a new call needs it open.
        ws.setConnected(true);
        existingProducers = {remoteProducer("their-mic", "bob")};
        std::optional<Pending<bool>> call;
        std::optional<Pending<void>> leaving;
        // Leaving and recovering both need a running call, so one is brought up in full while
        // nothing is held yet.
        if (c.entry == Entry::leave || c.entry == Entry::recovery) {
            Pending<bool> active(holder->startCall(QStringLiteral("dm-1"), std::nullopt, QStringLiteral("Bob")));
            settle();
            ASSERT_TRUE(active.done() && active.value());
        }
        // Held only after that set-up, which may send requests of the same type and would
        // otherwise stop at them.
        ws.holdReplies(c.request);
        switch (c.entry) {
        case Entry::start:
            call.emplace(holder->startCall(QStringLiteral("dm-1"), std::nullopt, QStringLiteral("Bob")));
            break;
        case Entry::accept:
            frame("voice.room_created_notification",
                  {{"room_id", "room-1"}, {"conversation_id", "dm-1"}, {"created_by", "bob"}, {"is_direct", true}});
            voiceChannels({"voice-1"});
            ASSERT_EQ(status(), RtcCallStatus::incoming);
            call.emplace(holder->joinCall(QStringLiteral("room-1")));
            break;
        case Entry::voiceChannel:
            voiceChannels({"voice-1"});
            call.emplace(holder->joinVoiceChannel(QStringLiteral("voice-1")));
            break;
        case Entry::leave: leaving.emplace(holder->leaveCall()); break;
        case Entry::recovery:
            // A new connection during a call makes the holder ask for the state of its room, and
            // that is the request held here.
            bus.emit(WebSocketConnectedEvent(true, std::chrono::milliseconds(5000)));
            break;
        }
        pumpEvents();
        // Proves that the flow waits at the request the row names; otherwise the close would have
        // nothing to fail.
        ASSERT_EQ(ws.heldCount(c.request), 1) << "the request is not pending";

        // The holder goes first and the connection after it, so the flow wakes up when its holder
        // no longer exists. In the other order the holder would still be there to take the
        // failure, and the case would be missed.
        holder.reset();
        pumpEvents();
        // Drops the steps of the set-up and of the holder's own end, so that only what follows the
        // close is judged.
        engine.steps.clear();
        const qsizetype requestsBefore = ws.requests().size();
        // Fails the pending request and thereby resumes its flow.
        ws.disconnect();
        ws.release(c.request);  // later requests of the type are answered again
        pumpEvents();
        // Gives delayed work up to five seconds to come due, so a retry or a timer left behind by
        // the holder would show up as a request or a step.
        clock.advance(5s);
        pumpEvents();

        if (call) {
            ASSERT_TRUE(call->done()) << "the flow was not resumed";
            // A failed request ends the call as not made, and the caller gets false instead of
            // waiting for ever.
            EXPECT_FALSE(call->value());
        }
        if (leaving) {
            EXPECT_TRUE(leaving->done());
        }
        // Nothing was sent after the close, nor asked of the media engine but its release.
        for (const auto &request : ws.requests().mid(requestsBefore)) ADD_FAILURE() << request.type.toStdString();
        for (const QString &step : std::as_const(engine.steps)) EXPECT_EQ(step, "reset");
        // The next row starts from a living holder again.
        holder = makeHolder();
    }
}

} // namespace
