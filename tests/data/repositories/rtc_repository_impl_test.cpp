/*
 * Exercises the "voice." commands of the RTC repository against a fake WebSocket client, in both
 * directions. One table pins the method, payload and time-out that leave for each call; the other
 * tests plant a reply first, make a call and look at the value or exception that comes back.
 * Failures are flattened into one "kind|message|code" string so that tables can compare them. The
 * last test goes through the use cases, which turn the same exceptions into results. The fixture's
 * client keeps replies and recorded requests for the length of a test, so a test that counts
 * requests clears them first.
 */
#include "core/config/api_config.h"
#include "core/exceptions/api_exception.h"
#include "core/logging/api_logger.h"
#include "data/repositories/rtc_repository_impl.h"
#include "domain/use_cases/rtc/get_rtc_room_state_use_case.h"
#include "domain/use_cases/rtc/leave_rtc_room_use_case.h"
#include "domain/use_cases/rtc/list_voice_participants_use_case.h"
#include "domain/use_cases/rtc/toggle_rtc_producer_use_case.h"

#include "async_helpers.h"
#include "fake_websocket_client.h"
#include "json_helpers.h"
#include "manual_clock.h"

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// The repository is handed the four objects above it, and members are built in the order they are
// declared, so it has to stay last.
struct RtcRepositoryTest : ::testing::Test {
    FakeWebSocketClient client;
    ApiConfig config;
    ApiLogger logger{LogLevel::error};
    // Gives the repository a time that stands still, so a time filled in for a guest can be
    // compared exactly.
    ManualClock clock;
    RtcRepositoryImpl repository{client, config, logger, &clock};

    // Every reply of every command is this payload.
    void replyToAll(const QJsonObject &payload) {
        // These are the twenty commands used by the payload table in the first test. A command
        // added to that table belongs here as well.
        for (const char *method : {"voice.join", "voice.leave", "voice.state.get", "voice.participants.list",
                                   "voice.transport.connect", "voice.produce", "voice.consume", "voice.consumer.resume",
                                   "voice.producer.resume", "voice.producer.pause", "voice.producer.close",
                                   "voice.producer.update_metadata", "voice.invite.generate", "voice.invite.list",
                                   "voice.invite.revoke", "voice.guest.list", "voice.guest.admit", "voice.guest.reject",
                                   "voice.moderation.apply", "voice.sync"})
            client.replyWith(method, payload);
    }
};

// The failure's kind, message and code, or "ok".
template <typename T>
QString outcome(QCoro::Task<T> task) {
    // ApiException is caught first so that its kind and code are kept. Any other standard
    // exception gets a text that matches no expected row, which makes the wrong type show up in
    // the test output.
    try {
        runTask(std::move(task));
        return QStringLiteral("ok");
    } catch (const ApiException &e) {
        // A missing code is written as "-", so a plain error reads "UnknownApiException|plain|-"
        // and cannot be confused with a code that is present but empty.
        return QStringLiteral("%1|%2|%3").arg(e.kindName(), e.message(), e.code().value_or(QStringLiteral("-")));
    } catch (const std::exception &e) {
        return QStringLiteral("not an ApiException: ") + QString::fromUtf8(e.what());
    }
}

} // namespace

TEST_F(RtcRepositoryTest, EveryOperationSendsItsMethodAndPayload) {
    // An empty object is enough of a reply for every call in the table, since only what was sent
    // is checked.
    replyToAll({});
    const QJsonObject dtls = jsonObject(R"({"role": "client", "fingerprints": []})");
    const QJsonObject rtp = jsonObject(R"({"codecs": []})");
    struct Case {
        const char *method;
        // Stored as a function and not as a task, so that nothing is sent while the table is being
        // built; the request goes out when the loop calls it.
        std::function<QCoro::Task<>()> call;
        const char *payload;
    };
    // Wraps tasks of differing result types into one type the table can hold, dropping the result.
    // The task is taken by value, so it lives in the coroutine's own frame, and the lambda
    // captures nothing that could go out of scope before the coroutine ends.
    auto run = [](auto task) -> QCoro::Task<> { co_await std::move(task); };
    RtcRepositoryImpl &r = repository;
    // Optional arguments that are not given leave no key behind: createRoom("c1") sends only the
    // conversation id. Other values are added by the repository, such as the limit of 200 for
    // participants and "auto_admit": false for invite links. createRoom and joinRoom share
    // "voice.join" and differ only in the keys they send.
    const Case cases[] = {
        {"voice.join", [&] { return run(r.createRoom("c1", "u2", "s1", 2)); },
         R"({"conversation_id": "c1", "target_user_id": "u2", "space_id": "s1", "max_participants": 2})"},
        {"voice.join", [&] { return run(r.createRoom("c1")); }, R"({"conversation_id": "c1"})"},
        {"voice.join", [&] { return run(r.joinRoom("r1")); }, R"({"room_id": "r1"})"},
        {"voice.leave", [&] { return run(r.leaveRoom("r1")); }, R"({"room_id": "r1"})"},
        {"voice.state.get", [&] { return run(r.getRoomState("r1")); }, R"({"room_id": "r1"})"},
        {"voice.participants.list", [&] { return run(r.listParticipants("r1")); }, R"({"room_id": "r1", "limit": 200})"},
        {"voice.transport.connect", [&] { return run(r.connectTransport("r1", "t1", dtls)); },
         R"({"room_id": "r1", "transport_id": "t1", "dtls_parameters": {"role": "client", "fingerprints": []}})"},
        {"voice.produce", [&] { return run(r.produce("r1", "t1", "audio", rtp)); },
         R"({"room_id": "r1", "transport_id": "t1", "kind": "audio", "rtp_parameters": {"codecs": []}})"},
        {"voice.produce", [&] { return run(r.produce("r1", "t1", "video", rtp, QJsonObject{{"source", "camera"}})); },
         R"({"room_id": "r1", "transport_id": "t1", "kind": "video", "rtp_parameters": {"codecs": []}, "app_data": {"source": "camera"}})"},
        {"voice.consume", [&] { return run(r.consume("r1", "t2", "p1", rtp)); },
         R"({"room_id": "r1", "transport_id": "t2", "producer_id": "p1", "rtp_capabilities": {"codecs": []}})"},
        {"voice.consumer.resume", [&] { return run(r.resumeConsumer("k1")); }, R"({"consumer_id": "k1"})"},
        {"voice.producer.resume", [&] { return run(r.resumeProducer("p1")); }, R"({"producer_id": "p1"})"},
        {"voice.producer.pause", [&] { return run(r.pauseProducer("p1")); }, R"({"producer_id": "p1"})"},
        {"voice.producer.close", [&] { return run(r.closeProducer("r1", "p1")); }, R"({"room_id": "r1", "producer_id": "p1"})"},
        {"voice.producer.update_metadata", [&] { return run(r.updateProducerMetadata("p1", QJsonObject{{"rotation", 90}})); },
         R"({"producer_id": "p1", "app_data": {"rotation": 90}})"},
        {"voice.invite.generate", [&] { return run(r.generateInviteLink("r1", GuestPermissions{true, false, true, false}, "Гости", 5, 60)); },
         R"({"room_id": "r1", "max_uses": 5, "ttl_minutes": 60, "auto_admit": false, "label": "Гости",
             "permissions": {"can_audio": true, "can_video": false, "can_screen_share": true, "can_chat": false}})"},
        {"voice.invite.list", [&] { return run(r.listInviteLinks("r1")); }, R"({"room_id": "r1"})"},
        {"voice.invite.revoke", [&] { return run(r.revokeInviteLink("tok")); }, R"({"invite_token": "tok"})"},
        {"voice.guest.list", [&] { return run(r.listWaitingGuests("r1")); }, R"({"room_id": "r1"})"},
        {"voice.guest.admit", [&] { return run(r.admitGuest("r1", "g_1")); }, R"({"room_id": "r1", "guest_id": "g_1"})"},
        {"voice.guest.reject", [&] { return run(r.rejectGuest("r1", "g_1")); }, R"({"room_id": "r1", "guest_id": "g_1"})"},
        {"voice.moderation.apply", [&] { return run(r.applyModeration("r1", "u2", ModerationAction::muteScreen)); },
         R"({"room_id": "r1", "target_user_id": "u2", "action": "mute_screen"})"},
        {"voice.sync", [&] { return run(r.voiceSync("s1")); }, R"({"space_id": "s1"})"},
    };
    for (const Case &c : cases) {
        // Without this the requests of earlier rows would still be recorded and the count of one
        // would fail from the second row on.
        client.clearRequests();
        runTask(c.call());
        ASSERT_EQ(client.requests().size(), 1) << c.method;
        EXPECT_EQ(client.requests()[0].type, c.method);
        EXPECT_EQ(client.requests()[0].payload, jsonObject(c.payload)) << c.method;
        // The expected value is written out instead of being read from config, so a changed
        // time-out is noticed here.
        EXPECT_EQ(client.requests()[0].timeout, 45s) << c.method;
    }
}

TEST_F(RtcRepositoryTest, RepliesAreReadAsTheCallersNeedThem) {
    // A reply without the "participants" key reads as an empty list, not as an error.
    client.replyWith("voice.participants.list", {});
    EXPECT_TRUE(runTask(repository.listParticipants("r")).isEmpty());
    client.replyWith("voice.invite.list", jsonObject(R"({"invites": [{"invite_token": "t"}]})"));
    EXPECT_EQ(runTask(repository.listInviteLinks("r")).size(), 1);
    // A reply without "payload" is an empty object; "voice.produce" then yields an empty id.
    client.setHandler("voice.produce", [](const auto &) { return QJsonObject{{"type", "voice.produce.response"}}; });
    EXPECT_EQ(runTask(repository.produce("r", "t", "audio", {})), "");
    client.replyWith("voice.produce", QJsonObject{{"producer_id", "p9"}});
    EXPECT_EQ(runTask(repository.produce("r", "t", "audio", {})), "p9");

    // The call thread ids stand beside "room", not inside it, and are still expected on the room
    // that is returned. The empty conversation id stays an empty string.
    client.replyWith("voice.state.get", jsonObject(R"({"room": {"room_id": "r1", "max_participants": 2},
        "call_thread_anchor_id": "m1", "call_thread_conversation_id": ""})"));
    const RtcRoom room = runTask(repository.getRoomState("r1"));
    EXPECT_EQ(room.maxParticipants, 2);
    EXPECT_EQ(room.callThreadAnchorId, "m1");
    EXPECT_EQ(room.callThreadConversationId, "");
    // Without a "room" key the payload itself is read as the room. Here the anchor is absent,
    // which must stay distinct from an empty one.
    client.replyWith("voice.state.get", jsonObject(R"({"room_id": "r2"})"));
    const RtcRoom flat = runTask(repository.getRoomState("r2"));
    EXPECT_EQ(flat.roomId, "r2");
    EXPECT_FALSE(flat.callThreadAnchorId.has_value());

    // Four entries go in and two come out: the one with an empty id and the one with no id are
    // skipped without failing the list. The entry g_2 stays although its time cannot be read.
    client.replyWith("voice.guest.list", jsonObject(R"({"guests": [{"guest_id": "g_1", "display_name": "Гость",
        "requested_at": "2026-01-15T11:00:00Z", "invite_label": "A"}, {"guest_id": ""}, {"display_name": "x"},
        {"guest_id": "g_2", "joined_at": "bad"}]})"));
    const auto guests = runTask(repository.listWaitingGuests("r"));
    ASSERT_EQ(guests.size(), 2);
    // Compared in UTC, so the result does not depend on the time zone of the machine.
    EXPECT_EQ(guests[0].requestedAt.toUTC(), QDateTime(QDate(2026, 1, 15), QTime(11, 0), Qt::UTC));
    EXPECT_EQ(guests[0].inviteLabel, "A");
    // The unreadable "joined_at" is replaced by the clock's current time, in local form.
    EXPECT_EQ(guests[1].requestedAt, clock.now().toLocalTime());
}

// Joining a room that is already running is reported by the server as an error, but joinRoom
// returns it as a normal reply carrying the room id.
TEST_F(RtcRepositoryTest, RunningRoomRepliesAreSuccesses) {
    struct Case {
        const char *payload;
        const char *roomId;  // nullptr: a failure
        const char *failure;
    };
    // The id comes from "room_id" or from the error text: "BUSY:r9:more text" gives r9, cut at the
    // next colon. With nothing after the colon, "BUSY:" remains a failure. ROOM_EXISTS without an
    // id succeeds only with the known "already exists" sentence, and then the id is empty; the
    // same code with "Some text" fails.
    const Case cases[] = {
        {R"({"error": "busy", "code": "BUSY", "room_id": "r7"})", "r7", nullptr},
        {R"({"error": "exists", "code": "ROOM_EXISTS", "room_id": "r8"})", "r8", nullptr},
        {R"({"error": "BUSY:r9:more text"})", "r9", nullptr},
        {R"({"error": "BUSY:r10"})", "r10", nullptr},
        {R"({"error": "Room already exists in this conversation", "code": "ROOM_EXISTS"})", "", nullptr},
        {R"({"error": "Some text", "code": "ROOM_EXISTS"})", nullptr, "UnknownApiException|Some text|ROOM_EXISTS"},
        {R"({"error": "BUSY:"})", nullptr, "UnknownApiException|BUSY:|-"},
    };
    for (const Case &c : cases) {
        client.replyWith("voice.join", jsonObject(c.payload));
        // This tests the pointer and not the text, so the row with "" is still expected to
        // succeed.
        if (c.roomId) {
            const QJsonObject reply = runTask(repository.joinRoom("x"));
            // A missing key also reads as an empty string, so the "" row accepts a reply with no
            // "room_id" at all.
            EXPECT_EQ(reply.value("room_id").toString(), c.roomId) << c.payload;
        } else {
            EXPECT_EQ(outcome(repository.joinRoom("x")), c.failure) << c.payload;
        }
    }
}

TEST_F(RtcRepositoryTest, TheThreeErrorDialects) {
    struct Case {
        const char *method;
        const char *payload;
        // A nullptr here means that only the beginning of the message is checked, not the exact
        // text.
        const char *outcome;
    };
    // For "voice.leave" the code is trimmed and upper-cased, so "  forbidden " becomes FORBIDDEN,
    // but it counts only beside a non-empty "error". "voice.sync" differs on both points: a code
    // alone is already a failure, and "rate_limited" in lower case is not recognised as a rate
    // limit. A "grpc_code" of RATE_LIMIT fails "voice.leave" and is ignored by "voice.sync".
    const Case cases[] = {
        // "error" with a "code"
        {"voice.leave", R"({"error": "not allowed", "code": "  forbidden "})", "PermissionException|not allowed|FORBIDDEN"},
        {"voice.leave", R"({"error": "who?", "code": "UNAUTHORIZED"})", "PermissionException|who?|UNAUTHORIZED"},
        {"voice.leave", R"({"error": "gone", "code": "NOT_FOUND"})", "UnknownApiException|gone|NOT_FOUND"},
        // the refusals the views name by their code keep it
        {"voice.leave", R"({"error": "locked until 12:00:00", "code": "MEDIA_LOCKED"})", "UnknownApiException|locked until 12:00:00|MEDIA_LOCKED"},
        {"voice.leave", R"({"error": "too many", "code": "SCREEN_SHARE_LIMIT"})", "UnknownApiException|too many|SCREEN_SHARE_LIMIT"},
        {"voice.leave", R"({"error": "plain"})", "UnknownApiException|plain|-"},
        {"voice.leave", R"({"code": "FORBIDDEN"})", "ok"},
        {"voice.leave", R"({"error": "", "code": "FORBIDDEN"})", "ok"},
        // "grpc_code" with an optional "grpc_error"
        {"voice.leave", R"({"grpc_code": "RATE_LIMIT"})", "RateLimitException|Rate limit exceeded|-"},
        {"voice.leave", R"({"grpc_code": "RATE_LIMIT", "grpc_error": "slow down"})", "RateLimitException|slow down|-"},
        {"voice.leave", R"({"grpc_code": "UNAVAILABLE"})", "UnknownApiException|Server error: UNAVAILABLE|UNAVAILABLE"},
        {"voice.leave", R"({"grpc_code": "INTERNAL", "grpc_error": "boom"})", "UnknownApiException|boom|INTERNAL"},
        {"voice.leave", R"({"grpc_code": "permission_denied"})", "PermissionException|permission_denied|PERMISSION_DENIED"},
        // payloads of the wrong shape
        {"voice.leave", R"({"error": 5})", nullptr},
        // "voice.sync": codes compared as sent, no grpc
        {"voice.sync", R"({"error": "later", "code": "RATE_LIMITED"})", "RateLimitException|later|RATE_LIMITED"},
        {"voice.sync", R"({"code": "rate_limited"})", "UnknownApiException|rate_limited|rate_limited"},
        {"voice.sync", R"({"error": "no", "code": "FORBIDDEN"})", "PermissionException|no|FORBIDDEN"},
        {"voice.sync", R"({"grpc_code": "RATE_LIMIT"})", "ok"},
    };
    for (const Case &c : cases) {
        client.replyWith(c.method, jsonObject(c.payload));
        // The comparison with a QString goes by content, not by pointer. A row for any method
        // other than "voice.sync" is run through leaveRoom, so a third method would need its own
        // branch.
        const QString got = c.method == QStringLiteral("voice.sync") ? outcome(repository.voiceSync("s")) : outcome(repository.leaveRoom("r"));
        // The prefix names "voice.leave", so a "voice.sync" row cannot use nullptr as its outcome.
        if (c.outcome) EXPECT_EQ(got, c.outcome) << c.payload;
        else EXPECT_TRUE(got.startsWith("UnknownApiException|Voice command voice.leave failed: ")) << got.toStdString();
    }
    // Failures of the transport pass unchanged.
    client.setHandler("voice.leave", [](const auto &) -> QJsonObject { throw TimeoutException::request("voice.leave", 45s); });
    EXPECT_TRUE(outcome(repository.leaveRoom("r")).startsWith("TimeoutException|"));
}

TEST_F(RtcRepositoryTest, UseCasesReturnResults) {
    // The use case's value is the "room_ended" flag, and a reply without it counts as false.
    client.replyWith("voice.leave", QJsonObject{{"room_ended", true}});
    LeaveRtcRoomUseCase leave(repository);
    EXPECT_TRUE(runTask(leave.execute("r")).value());
    client.replyWith("voice.leave", {});
    EXPECT_FALSE(runTask(leave.execute("r")).value());

    GetRtcRoomStateUseCase state(repository);
    // The two leave calls above are still recorded; they have to go before the test can show that
    // the empty id sent nothing.
    client.clearRequests();
    const auto missing = runTask(state.execute(""));
    // The refusal arrives as a failed result and is not thrown at the caller.
    EXPECT_EQ(missing.error().kindName(), "ValidationException");
    EXPECT_EQ(missing.errorMessage(), "roomId is required");
    EXPECT_TRUE(client.requests().isEmpty());
    // Text where a number belongs makes the room unreadable, and the message then names the
    // command whose reply it was.
    client.replyWith("voice.state.get", jsonObject(R"({"room": {"max_participants": "x"}})"));
    EXPECT_TRUE(runTask(state.execute("r")).errorMessage().startsWith("Voice command voice.state.get failed: "));

    // The two commands get opposite replies, which shows which one the flag selects: true pauses
    // and succeeds, false resumes and meets the refusal.
    ToggleRtcProducerUseCase toggle(repository);
    client.replyWith("voice.producer.pause", {});
    client.replyWith("voice.producer.resume", QJsonObject{{"error", "refused"}, {"code", "FORBIDDEN"}});
    EXPECT_TRUE(runTask(toggle.execute("p", true)).isSuccess());
    const auto refused = runTask(toggle.execute("p", false));
    EXPECT_EQ(refused.error().kindName(), "PermissionException");

    ListVoiceParticipantsUseCase list(repository);
    // The ids are deliberately out of alphabetical order: the list has to come back in the
    // server's order, unsorted.
    client.replyWith("voice.participants.list", jsonObject(R"({"participants": [{"user_id": "b"}, {"user_id": "a"}]})"));
    const auto people = runTask(list.execute("r")).value();
    ASSERT_EQ(people.size(), 2);
    EXPECT_EQ(people[0].userId, "b");
}
