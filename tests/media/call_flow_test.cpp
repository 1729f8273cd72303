// Two members call each other through the devservice and the real SFU with the call state holder
// deciding everything: ringing, accepting, hearing each other's test tone, hanging up, declining,
// cancelling, missing, and the caller's return after its connection dropped. The holders' own
// waits run on the fixture's ManualClock; the media runs in real time.
#include "calling_member.h"

#include "families/conversation_store.h"
#include "data/infrastructure/media/gst/gst_support.h"
#include "domain/events/voice_channel_events.h"
#include "domain/events/connection_events.h"

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// Base of the call tests, for members made by member(), each sending its own test tone. Two kinds
// of time run here: media, signalling and teardown take real time and are awaited with within(),
// while the holders' own delays move only when a test advances the clock. A test therefore starts
// a call as a Pending, waits for the states and tones it expects, and calls settleHolders() before
// it asks whether the call's task is done.
struct CallFlowTest : CallingMemberFixture {
    // The two tones differ so that heard() can tell the other side's sound from a member's own: A
    // has to hear 660 Hz and B 440 Hz.
    static constexpr double kToneA = 440.0;
    static constexpr double kToneB = 660.0;

    // Stands in for the player of call sounds: every request succeeds.
    CallFlowTest() {
        // The handler is registered under the channel's name, not on this temporary object, so it
        // stays after the line ends and the destructor has to take it out by the same name.
        MethodChannel(CallSoundService::channelName()).setMethodCallHandler([](const MethodCall &) { return MethodResult::success(); });
    }
    ~CallFlowTest() override { MethodChannel(CallSoundService::channelName()).setMethodCallHandler({}); }

    // The caller's own set-up is done and its ringback plays while the callee rings.
    void ringsOnBothSides(CallingMember &caller, CallingMember &callee) {
        // The callee is awaited first because the checks below read the room id its incoming state
        // carries. The limits are in real milliseconds, since setting up the media does not follow
        // the manual clock.
        ASSERT_TRUE(within(20000, [&] { return callee.status() == RtcCallStatus::incoming; }));
        ASSERT_TRUE(within(20000, [&] { return caller.status() == RtcCallStatus::active; })) << "the caller's media runs while it rings";
        EXPECT_TRUE(caller.sounds->isRinging()) << "the ringback plays until the other side joins";
        EXPECT_EQ(callee.sounds->ringtoneOwner(), callee.holder->state().roomId) << "the callee's ringtone belongs to the ringing room";
    }

    // The caller's holder finishes its set-up's last wait (the final producer sync) on the clock.
    void settleHolders() {
        // The first pump lets the holders reach their wait before the clock moves; a wait begun
        // after the advance would count from the new time and stay pending. The second pump runs
        // what the advance has released.
        pumpEvents();
        clock.advance(RtcProvider::kBeforeFinalProducerSync);
        pumpEvents();
    }

    // The two sides end differently. The leaver is idle as soon as leaveCall() finishes, while the
    // other side goes to ended and stays there until the clock passes kClearAfterRoomEnded. As
    // that delay is on the manual clock, the ended state cannot slip by between two polls.
    void hangUpAndCheckTeardown(CallingMember &leaver, CallingMember &other) {
        runTask(leaver.holder->leaveCall(), 20000);
        EXPECT_EQ(leaver.status(), RtcCallStatus::idle);
        ASSERT_TRUE(within(10000, [&] { return other.status() == RtcCallStatus::ended; }));
        EXPECT_FALSE(other.holder->state().error) << "the other side's hang-up is no failure";
        clock.advance(RtcProvider::kClearAfterRoomEnded);
        ASSERT_TRUE(within(10000, [&] { return other.status() == RtcCallStatus::idle; }));
        // The count takes no member, so it covers both sides' pipelines and reaches zero only when
        // each has let go of its own. It is polled because teardown goes on in real time.
        EXPECT_TRUE(within(10000, [] { return gstmedia::livePipelineCount() == 0; })) << "no pipeline is left";
    }
};

TEST_F(CallFlowTest, ADirectCallRingsConnectsBothWaysAndEndsForBoth) {
    auto a = member("caller_a", kToneA);
    auto b = member("callee_b", kToneB);
    // The profile is changed before the call, and startCall() below is still given "callee_b". The
    // full name expected later can therefore not be an echo of the caller's own argument.
    request(*b->party->ws, "user.update_profile", QJsonObject{{"first_name", "Белла"}, {"last_name", "Бор"}});

    // Held as a Pending, not run to its end here: the task finishes only after the callee has been
    // dealt with and settleHolders() has moved the clock.
    Pending<bool> call(a->holder->startCall(std::nullopt, std::nullopt, QStringLiteral("callee_b"), std::nullopt, b->party->userId));
    ringsOnBothSides(*a, *b);
    const QString roomId = *b->holder->state().roomId;
    EXPECT_EQ(b->holder->state().callerName, QStringLiteral("caller_a"));

    Pending<bool> accepted(b->holder->joinCall(roomId));
    ASSERT_TRUE(within(20000, [&] { return b->status() == RtcCallStatus::active; }));
    // The caller has been active since it began to ring, so its status cannot show that the callee
    // joined; the ringback falling silent does.
    ASSERT_TRUE(within(20000, [&] { return !a->sounds->isRinging(); }));
    // The caller learns the callee's name from the join as the callee's roster names the caller.
    const auto named = [&](const CallingMember &m, const QString &userId) {
        // A user missing from the roster gives an empty string, so the comparison below fails with
        // a readable message.
        for (const RtcParticipant &p : m.holder->participants())
            if (p.userId == userId) return p.displayName();
        return QString();
    };
    EXPECT_EQ(named(*a, b->party->userId), "Белла Бор");
    ASSERT_TRUE(within(20000, [&] { return a->heard(kToneB) > 0.5 && b->heard(kToneA) > 0.5; }))
        << "A hears " << a->heard(kToneB) << ", B hears " << b->heard(kToneA);
    settleHolders();
    // Checked only after settleHolders(), since both tasks end behind the final producer sync's
    // wait.
    EXPECT_TRUE(call.done() && call.value());
    EXPECT_TRUE(accepted.done() && accepted.value());

    hangUpAndCheckTeardown(*a, *b);
}

TEST_F(CallFlowTest, DeclinedCancelledAndMissedCallsEndCleanly) {
    enum class Outcome { declined, cancelled, missed };
    // All three rounds run against the same service, so each registers new names: the missed
    // round, with value 2, uses ring_a2 and ring_b2.
    for (const Outcome outcome : {Outcome::declined, Outcome::cancelled, Outcome::missed}) {
        SCOPED_TRACE(int(outcome));
        const QString suffix = QString::number(int(outcome));
        auto a = member("ring_a" + suffix, kToneA);
        auto b = member("ring_b" + suffix, kToneB);
        Pending<bool> call(a->holder->startCall(std::nullopt, std::nullopt, QStringLiteral("b"), std::nullopt, b->party->userId));
        ringsOnBothSides(*a, *b);
        const QString roomId = *b->holder->state().roomId;
        switch (outcome) {
        case Outcome::declined:
            // The callee ends the ringing, so the caller is the side left in ended and needs the
            // clock step to become idle.
            runTask(b->holder->declineCall(roomId), 20000);
            ASSERT_TRUE(within(10000, [&] { return a->status() == RtcCallStatus::ended; }));
            clock.advance(RtcProvider::kClearAfterRoomEnded);
            break;
        // The caller leaves by itself and goes straight to idle, so no clock step is needed here.
        case Outcome::cancelled: runTask(a->holder->leaveCall(), 20000); break;
        case Outcome::missed:
            // Neither side acts: thirty seconds on the manual clock end the ringing without a real
            // half minute passing. The clearing delay starts only once the caller has ended, hence
            // the second advance after the wait.
            clock.advance(30s);
            ASSERT_TRUE(within(10000, [&] { return a->status() == RtcCallStatus::ended; }));
            clock.advance(RtcProvider::kClearAfterRoomEnded);
            break;
        }
        ASSERT_TRUE(within(10000, [&] { return a->status() == RtcCallStatus::idle && b->status() == RtcCallStatus::idle; }))
            << "A " << int(a->status()) << ", B " << int(b->status());
        EXPECT_FALSE(b->sounds->isRinging());
        EXPECT_FALSE(a->sounds->isRinging());
        EXPECT_FALSE(a->holder->state().error);
        // An unanswered call's startCall() may still sit in its last set-up wait. It has to finish
        // before the round's members are destroyed; only its completion is checked, not its
        // result.
        settleHolders();
        ASSERT_TRUE(call.done());
        // Clears what the caller still holds, so that the pipeline count can reach zero before the
        // next round builds new ones.
        runTask(a->holder->clearState(), 20000);
        EXPECT_TRUE(within(10000, [] { return gstmedia::livePipelineCount() == 0; }));
    }
}

// A direct call is the two sides' own: somebody else who learns its room id neither enters it nor
// reads its roster, and the voice sync does not list it to them.
TEST_F(CallFlowTest, AnOutsiderCannotEnterOrSeeADirectCall) {
    auto a = member("own_a", kToneA);
    auto b = member("own_b", kToneB);
    std::unique_ptr<WebSocketClientImpl> outsider = newClient();
    const QJsonObject registered = payloadOf(authRequest(
        *outsider, "auth.register",
        {{"username", "own_c"}, {"email", "own_c@example.org"}, {"password", "password-own_c"}, {"device_name", "own_c"}}));
    // The outsider is a bare client without a call state holder, so the requests below reach the
    // service directly and the answers are the service's own.
    runTask(outsider->connect(config.wsUrl, registered.value("access_token").toString()));

    Pending<bool> call(a->holder->startCall(std::nullopt, std::nullopt, QStringLiteral("b"), std::nullopt, b->party->userId));
    // The call is left ringing while the outsider tries, so the room exists and its id is the real
    // one.
    ASSERT_TRUE(within(20000, [&] { return b->status() == RtcCallStatus::incoming; }));
    const QString roomId = *b->holder->state().roomId;

    for (const char *type : {"voice.join", "voice.state.get", "voice.participants.list"}) {
        SCOPED_TRACE(type);
        const QJsonObject answer = payloadOf(request(*outsider, type, QJsonObject{{"room_id", roomId}}));
        // NOT_FOUND is expected for a room that does exist, so the answer does not confirm the id
        // to the outsider.
        EXPECT_EQ(answer.value("code").toString(), "NOT_FOUND");
    }
    const QJsonObject synced = payloadOf(request(*outsider, "voice.sync", QJsonObject{{"space_id", ""}}));
    EXPECT_TRUE(synced.value("active_rooms").toArray().isEmpty()) << "the sync names no call of others";
    EXPECT_EQ(b->status(), RtcCallStatus::incoming) << "the refused outsider changed nothing for the callee";

    // The call is then accepted and ended as usual, which shows that the refused requests left the
    // room usable for its two sides.
    Pending<bool> accepted(b->holder->joinCall(roomId));
    ASSERT_TRUE(within(20000, [&] { return b->status() == RtcCallStatus::active; }));
    settleHolders();
    hangUpAndCheckTeardown(*a, *b);
}

TEST_F(CallFlowTest, TheCallerComesBackAfterItsConnectionDropped) {
    auto a = member("drop_a", kToneA);
    auto b = member("drop_b", kToneB);
    Pending<bool> call(a->holder->startCall(std::nullopt, std::nullopt, QStringLiteral("b"), std::nullopt, b->party->userId));
    ASSERT_TRUE(within(20000, [&] { return b->status() == RtcCallStatus::incoming; }));
    Pending<bool> accepted(b->holder->joinCall(*b->holder->state().roomId));
    ASSERT_TRUE(within(20000, [&] { return a->heard(kToneB) > 0.5 && b->heard(kToneA) > 0.5; }));
    settleHolders();

    // The service drops A; A's client is connected again and told so, as the connection manager does.
    for (ServiceConnection *connection : service.connectionsOfUser(a->party->userId)) connection->abort();
    // The client must have noticed the drop before it is told to connect, or tryConnect() would
    // meet a connection it still takes for open.
    ASSERT_TRUE(within(10000, [&] { return !a->party->ws->isConnected(); }));
    runTask(a->party->ws->tryConnect(), 20000);
    // The reconnected socket alone does not bring the call back in this test: the event is put on
    // A's bus by hand, and A's holder takes up the call from there.
    a->bus.emit(WebSocketConnectedEvent(true, std::chrono::milliseconds(1000)));
    ASSERT_TRUE(within(20000, [&] { return a->status() == RtcCallStatus::active && a->heard(kToneB) > 0.5; }))
        << "A " << int(a->status()) << " hears " << a->heard(kToneB);
    settleHolders();
    // The reverse direction is checked separately, because B has to consume what A produces after
    // its return.
    ASSERT_TRUE(within(20000, [&] { return b->heard(kToneA) > 0.5; })) << "B hears A's new producer";

    // A hangs up from the restored call, and the pipeline count at the end also covers those from
    // before the drop.
    hangUpAndCheckTeardown(*a, *b);
}

TEST_F(CallFlowTest, AVoiceChannelsPresenceReachesAMemberOutsideIt) {
    auto a = member("room_a", kToneA);
    auto b = member("room_b", kToneB);
    // The watcher belongs to the space but never joins the channel, so its tone plays no part and
    // may equal A's.
    auto watcher = member("room_c", kToneA);
    const QString spaceId = shareASpace(a->party->userId, {b->party->userId, watcher->party->userId});
    const QString channelId = service.stores()
                                  .get<devservice::ConversationStore>()
                                  .create(a->party->userId, {{"space_id", spaceId}, {"type", "voice"}, {"name", "Эфир"}, {"is_public", true}})
                                  .payload.value("conversation_id")
                                  .toString();
    ASSERT_FALSE(channelId.isEmpty());

    // What the watcher was last told about the channel.
    std::optional<VoicePresenceUpdatedEvent::Fields> seen;
    auto subscription = watcher->bus.on<VoicePresenceUpdatedEvent>(watcher->holder.get(), [&](const VoicePresenceUpdatedEvent &e) {
        // Each update replaces the one before, so the waits below look at the latest state, not at
        // a history. The two zeros fill fields this test does not read.
        if (e.conversationId == channelId) seen = VoicePresenceUpdatedEvent::Fields{e.conversationId, e.roomId, e.participants, 0, 0, e.preview, e.profile};
    });
    auto previewNames = [&] {
        QStringList names;
        if (seen)
            for (const VoiceRuntimePreview &entry : seen->preview) names << entry.username;
        // Sorted so that the comparison does not depend on the order in which the service lists
        // the members.
        names.sort();
        return names;
    };

    Pending<bool> aJoins(a->holder->joinVoiceChannel(channelId));
    ASSERT_TRUE(within(20000, [&] { return a->status() == RtcCallStatus::active; }));
    settleHolders();
    // The optional is empty until the first update for this channel arrives, so each wait tests it
    // before reading the count.
    ASSERT_TRUE(within(10000, [&] { return seen && seen->participants == 1; }));
    EXPECT_EQ(previewNames(), QStringList{"room_a"});
    const QString roomId = seen->roomId;
    EXPECT_FALSE(roomId.isEmpty());

    Pending<bool> bJoins(b->holder->joinVoiceChannel(channelId));
    ASSERT_TRUE(within(20000, [&] { return b->status() == RtcCallStatus::active; }));
    ASSERT_TRUE(within(10000, [&] { return seen && seen->participants == 2; }));
    EXPECT_EQ(previewNames(), (QStringList{"room_a", "room_b"}));
    EXPECT_EQ(seen->roomId, roomId) << "the second member joins the running room";
    ASSERT_TRUE(within(20000, [&] { return a->heard(kToneB) > 0.5 && b->heard(kToneA) > 0.5; }))
        << "A hears " << a->heard(kToneB) << ", B hears " << b->heard(kToneA);
    settleHolders();
    EXPECT_TRUE(aJoins.done() && aJoins.value() && bJoins.done() && bJoins.value());
    EXPECT_EQ(watcher->status(), RtcCallStatus::idle) << "a voice channel never rings";

    // hangUpAndCheckTeardown() does not fit here: the room goes on for A, which must stay active
    // and not pass through ended.
    runTask(b->holder->leaveCall(), 20000);
    ASSERT_TRUE(within(10000, [&] { return seen && seen->participants == 1; }));
    EXPECT_EQ(previewNames(), QStringList{"room_a"});
    EXPECT_EQ(a->status(), RtcCallStatus::active) << "one member's leave ends nothing for the other";
    runTask(a->holder->leaveCall(), 20000);
    // The last leave is announced too, with a count of zero and no room id, so the watcher is not
    // left with a room that has ended.
    ASSERT_TRUE(within(10000, [&] { return seen && seen->participants == 0; }));
    EXPECT_TRUE(seen->roomId.isEmpty()) << "an empty channel runs no room";
    EXPECT_TRUE(within(10000, [] { return gstmedia::livePipelineCount() == 0; })) << "no pipeline is left";
}

} // namespace
