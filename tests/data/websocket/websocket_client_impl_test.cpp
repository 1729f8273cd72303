// The realtime client against FakeService on loopback. Real socket I/O spins the event loop; every
// time-out, heartbeat and token wait moves only with the ManualClock.
#include "domain/events/connection_events.h"
#include "core/events/event_bus.h"
#include "core/exceptions/api_exception.h"
#include "core/logging/api_logger.h"
#include "core/logging/debug_print_tee.h"
#include "core/logging/log_text.h"
#include "data/datasources/websocket/seq_tracker.h"
#include "data/datasources/websocket/websocket_client_impl.h"
#include "data/repositories/storage_repository_impl.h"
#include "support/async_helpers.h"
#include "support/event_recorder.h"
#include "support/fake_service.h"
#include "support/in_memory_storage_adapter.h"
#include "support/json_helpers.h"
#include "support/manual_clock.h"
#include "support/log_capture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// Turns a stored exception into "<kind>: <message>" by rethrowing it, the only way to reach its
// type through an exception_ptr. The pointer must hold an exception, since rethrowing a null one
// is undefined; callers therefore make sure first that the task has finished with a failure.
QString errorMessage(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &e) {
        return e.kindName() + ": " + e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

// Wires a real client to a local service, with storage in memory and a clock that moves by hand.
// Members are built in the order they are declared, and that order carries the dependencies:
// storage needs the adapter, the sequence tracker needs storage, and the client needs the bus, the
// tracker, the clock and the configuration.
struct WebSocketClientTest : ::testing::Test {
    ManualClock clock;
    EventBus bus;
    EventRecorder events{bus};
    std::shared_ptr<InMemoryStorageAdapter> adapter = std::make_shared<InMemoryStorageAdapter>();
    StorageRepositoryImpl storage{adapter};
    SeqTracker seq{storage};
    FakeService service;
    // The initializer reads the address of `service`, so `service` has to be declared above it.
    ApiConfig config = [this] {
        ApiConfig c;
        c.wsUrl = service.url().toString();
        return c;
    }();
    WebSocketClientImpl client{config, bus, seq, clock};
    QList<QJsonObject> stream;
    QStringList streamErrors;
    // Counts calls of the connection-lost callback, which the tests compare with the number of
    // disconnect events on the bus.
    int lostCalls = 0;

    void SetUp() override {
        QObject::connect(&client, &WebSocketClient::messageStream, [this](const QJsonObject &f) { stream << f; });
        QObject::connect(&client, &WebSocketClient::messageStreamError, [this](const QString &e) { streamErrors << e; });
        client.setOnConnectionLost([this] { ++lostCalls; });
    }

    void connectSession(const QString &token = "tok-1") {
        runTask(client.connect(service.url().toString(), token));
        ASSERT_TRUE(client.isConnected());
        // The client may finish its side of the handshake before the service has registered the
        // connection, so the helper waits for both. Without this a test could push frames while
        // the service has no session yet.
        ASSERT_TRUE(spinUntil([&] { return service.sessionConnection() != nullptr; }));
    }

    // Starts a request and waits until the service has it.
    std::unique_ptr<Pending<QJsonObject>> request(const QString &type, std::optional<QJsonObject> payload = QJsonObject{},
                                                  Millis timeout = 45s) {
        // Counted before the send, so that waiting for one more finds this request and not an
        // earlier one of the same type. With one "space.list" already received, the second call
        // waits for the count to reach 2.
        const int before = service.count(type);
        auto pending = std::make_unique<Pending<QJsonObject>>(client.send(type, std::move(payload), timeout));
        EXPECT_TRUE(service.waitForRequests(type, before + 1));
        return pending;
    }

    // Another client over the same service and storage, with a configuration of the test's own.
    std::unique_ptr<WebSocketClientImpl> clientWith(const std::function<void(ApiConfig &)> &adjust) {
        // The copy keeps `adjust` away from the fixture's own configuration. The new client still
        // shares the bus, the sequence tracker and the clock, so its events land in the same
        // recorder and advancing the clock moves its timers too.
        ApiConfig own = config;
        adjust(own);
        return std::make_unique<WebSocketClientImpl>(own, bus, seq, clock);
    }

    bool streamHas(const QString &type) const {
        return std::any_of(stream.begin(), stream.end(), [&](const QJsonObject &f) { return f.value("type").toString() == type; });
    }
};

// --- connecting ----------------------------------------------------------------------------------

TEST_F(WebSocketClientTest, SessionUrlCarriesTokenSequenceAndHeartbeatVersionKeepingOtherQueryItems) {
    // The stored number must be in place before init() reads it; the connect below then has 57 to
    // put into the address.
    adapter->values.insert("last_user_seq", "57");
    runTask(seq.init());
    QUrl endpoint = service.url();
    // The address already has a token and a heartbeat version, which the client must replace, and
    // a region, which it must leave alone.
    endpoint.setQuery("region=eu&token=old&client_heartbeat=v1");
    LogCapture log;
    // "+" and "/" have a meaning of their own in addresses, so this token reaches the service
    // unchanged only if it is encoded properly.
    runTask(client.connect(endpoint.toString(), "a+b/c"));
    ASSERT_TRUE(spinUntil([&] { return service.sessionConnection() != nullptr; }));
    const ServiceConnection *c = service.sessionConnection();
    EXPECT_EQ(c->token(), QString("a+b/c"));
    EXPECT_EQ(c->queryValue("last_user_seq"), QString("57"));
    EXPECT_EQ(c->queryValue("client_heartbeat"), QString("v2"));
    EXPECT_EQ(c->queryValue("region"), QString("eu"));
    // Exactly one token item: the new value replaced "old" and was not added beside it.
    EXPECT_EQ(c->query().allQueryItemValues("token").size(), 1);
    // The log names the address but never the token.
    EXPECT_TRUE(log.contains("WebSocket: Connecting to ws://"));
    EXPECT_TRUE(log.contains("token=***"));
    EXPECT_FALSE(log.joined().contains("a+b/c"));
    // The encoded spelling counts as the token as well: "a+b/c" becomes "a%2Bb%2Fc" in the
    // address, so the search for the plain form alone would miss it.
    EXPECT_FALSE(log.joined().contains("a%2Bb%2Fc"));
    EXPECT_TRUE(log.contains("WebSocket: Connected successfully"));

    pumpEvents();
    EXPECT_EQ(events.names(), QStringList{"WebSocketConnectedEvent"});
    EXPECT_TRUE(events.texts().first().contains("isReconnected: false"));
    EXPECT_TRUE(client.lastMessageAt().has_value());
}

TEST_F(WebSocketClientTest, AnUpgradeRefusedAsUnauthorizedIsToldApartFromOtherRefusals) {
    // The service turns the token away (401): the connection manager must renew it rather than
    // retry the same one; any other refusal, or a connect that works, says nothing of the kind.
    service.setSessionHandshake(FakeService::Handshake::Refuse);
    // The three refusals differ only in their status, so the flag has to come from the 401 itself
    // and not from the mere failure of the handshake.
    for (const auto &[status, unauthorized] : {std::pair{401, true}, std::pair{404, false}, std::pair{503, false}}) {
        service.setRefusalStatus(status);
        Pending<void> connecting(client.connect(service.url().toString(), "t"));
        ASSERT_TRUE(spinUntil([&] { return connecting.done(); }));
        ASSERT_TRUE(connecting.failed()) << status;
        EXPECT_EQ(client.lastConnectUnauthorized(), unauthorized) << status;
        // Each round begins from a disconnected client, so the next connect is a real attempt with
        // the next status.
        client.disconnect();
    }
    // Sets the flag once more, so that the success below has something to clear. tryConnect()
    // takes no arguments and works with the address and token left by the connect before it.
    service.setRefusalStatus(401);
    Pending<void> refused(client.connect(service.url().toString(), "t"));
    ASSERT_TRUE(spinUntil([&] { return refused.done(); }));
    ASSERT_TRUE(client.lastConnectUnauthorized());
    service.setSessionHandshake(FakeService::Handshake::Accept);
    Pending<bool> retried(client.tryConnect());
    ASSERT_TRUE(spinUntil([&] { return retried.done(); }));
    EXPECT_TRUE(retried.value());
    EXPECT_FALSE(client.lastConnectUnauthorized());
}

TEST_F(WebSocketClientTest, TryConnectWithoutATokenOpensNothing) {
    Pending<bool> attempt(client.tryConnect());
    // Checked without a turn of the event loop: lacking a token, the attempt has to end before it
    // waits for anything.
    ASSERT_TRUE(attempt.done());
    EXPECT_FALSE(attempt.value());
    pumpEvents();
    EXPECT_EQ(service.acceptedConnectionCount(), 0);
}

TEST_F(WebSocketClientTest, RefusedHandshakeFailsConnectWithANetworkFailureAndPublishesNothing) {
    service.setHandshake(FakeService::Handshake::Refuse);
    Pending<void> connecting(client.connect(service.url().toString(), "t"));
    ASSERT_TRUE(spinUntil([&] { return connecting.done(); }));
    ASSERT_TRUE(connecting.failed());
    // Only the kind of the failure is compared, because the rest of the text describes the socket
    // error and is no part of the contract checked here.
    EXPECT_TRUE(errorMessage(connecting.error()).startsWith("NetworkException"));
    EXPECT_FALSE(client.isConnected());
    pumpEvents();
    EXPECT_TRUE(events.names().isEmpty());
}

TEST_F(WebSocketClientTest, StalledHandshakeGivesUpAfterTheConnectTimeout) {
    service.setHandshake(FakeService::Handshake::Stall);
    client.setToken("t");
    Pending<bool> attempt(client.tryConnect());
    // Real socket traffic needs turns of the event loop, so the connection gets some before the
    // clock moves.
    for (int i = 0; i < 10; ++i) pumpEvents();
    // One second short of the limit. The attempt is still open at 14 s and gives up when the next
    // step brings the clock to 15 s.
    clock.advance(14s);
    pumpEvents();
    EXPECT_FALSE(attempt.done());
    clock.advance(1s);
    ASSERT_TRUE(spinUntil([&] { return attempt.done(); }));
    EXPECT_FALSE(attempt.value());
    EXPECT_FALSE(client.isConnected());
}

// --- the token asked for before a connect ---------------------------------------------------------

TEST_F(WebSocketClientTest, ConnectUsesTheTokenFromTheRefreshCallback) {
    // The callback's answer takes the place of the token set by hand. The checks follow it to both
    // ends: the service sees "fresh", and the client keeps "fresh" as its own token afterwards.
    client.setTokenRefreshCallback([]() -> QCoro::Task<std::optional<QString>> { co_return QString("fresh"); });
    client.setToken("stale");
    Pending<bool> attempt(client.tryConnect());
    ASSERT_TRUE(spinUntil([&] { return attempt.done(); }));
    EXPECT_TRUE(attempt.value());
    EXPECT_EQ(service.sessionConnection()->token(), QString("fresh"));
    EXPECT_EQ(client.token(), QString("fresh"));
    pumpEvents();
    EXPECT_EQ(events.count("WebSocketConnectedEvent"), 0);  // tryConnect publishes nothing
}

struct TokenAnswerCase {
    const char *name;
    std::function<QCoro::Task<std::optional<QString>>()> callback;
    // How far the clock moves once the attempt is under way: nothing for callbacks that answer by
    // themselves, the full wait for the one that does not.
    Millis advance;
    const char *logLine;
};

class TokenAnswer : public WebSocketClientTest, public ::testing::WithParamInterface<TokenAnswerCase> {};

TEST_P(TokenAnswer, AbortsTheConnectWithoutOpeningASocket) {
    const auto &c = GetParam();
    // A case without a callback is one that never answers in time; its answer comes after the test.
    Completer<std::optional<QString>> late;
    // The callback holds a copy of `late`, and completing the test's own object further down
    // answers that copy. The table marks this case with a null callback, since the object it waits
    // on exists only inside the test.
    client.setTokenRefreshCallback(c.callback ? c.callback : [late]() -> QCoro::Task<std::optional<QString>> {
        co_return co_await late.wait();
    });
    client.setToken("stale");
    LogCapture log;
    Pending<bool> attempt(client.tryConnect());
    // The clock moves only after the attempt has begun, so that the token wait has already set its
    // deadline against the clock.
    clock.advance(c.advance);
    ASSERT_TRUE(spinUntil([&] { return attempt.done(); }));
    EXPECT_FALSE(attempt.value());
    EXPECT_TRUE(log.contains(c.logLine)) << log.joined().toStdString();
    // A socket opened by mistake would need some turns of the event loop to show up at the
    // service; without them the count of 0 would prove little.
    for (int i = 0; i < 10; ++i) pumpEvents();
    EXPECT_EQ(service.acceptedConnectionCount(), 0);
    EXPECT_FALSE(client.isConnected());
    // The late answer is dropped, and nothing is left waiting for it.
    late.complete(QString("late"));
    for (int i = 0; i < 10; ++i) pumpEvents();
    EXPECT_EQ(service.acceptedConnectionCount(), 0);
}

// Test names are built from the index because googletest allows only letters, digits and
// underscores in them, and a case name such as "never answers" has a space.
INSTANTIATE_TEST_SUITE_P(
    Cases, TokenAnswer,
    ::testing::Values(
        TokenAnswerCase{"none", []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }, 0s,
                        "WebSocket: Token refresh returned null, aborting reconnect"},
        TokenAnswerCase{"throws",
                        []() -> QCoro::Task<std::optional<QString>> {
                            throw NetworkException("refresh exploded");
                            // Never reached, but needed: a co_return in the body is what makes
                            // this lambda a coroutine. Without it the exception would leave the
                            // call of the callback itself instead of being stored in the task and
                            // thrown where the client awaits it.
                            co_return std::nullopt;
                        },
                        0s, "WebSocket: Token refresh before reconnect failed: NetworkException: refresh exploded"},
        TokenAnswerCase{"never answers", nullptr, 15s, "WebSocket: Token refresh timed out after 15s"}),
    [](const auto &info) { return std::string("case") + std::to_string(info.index); });

TEST_F(WebSocketClientTest, DisconnectDuringTheTokenWaitEndsTheConnectWithoutOpeningASocket) {
    Completer<std::optional<QString>> token;
    client.setTokenRefreshCallback([token]() -> QCoro::Task<std::optional<QString>> { co_return co_await token.wait(); });
    client.setToken("stale");
    LogCapture log;
    Pending<bool> attempt(client.tryConnect());
    EXPECT_FALSE(attempt.done());
    // The disconnect comes while the token is still awaited. The token that arrives on the next
    // line must not revive the attempt, which has to end with false and without a socket.
    client.disconnect();
    token.complete(QString("fresh"));  // the refresh still answers, too late
    ASSERT_TRUE(spinUntil([&] { return attempt.done(); }));
    EXPECT_FALSE(attempt.value());
    EXPECT_TRUE(log.contains("WebSocket: disconnect() called during token refresh, aborting reconnect"));
    for (int i = 0; i < 10; ++i) pumpEvents();
    EXPECT_EQ(service.acceptedConnectionCount(), 0);
    EXPECT_FALSE(client.isConnected());
}

TEST_F(WebSocketClientTest, ARequestWaitingForTheSessionFailsAtOnceWhenTheClientIsDisconnected) {
    Completer<std::optional<QString>> token;
    client.setTokenRefreshCallback([token]() -> QCoro::Task<std::optional<QString>> { co_return co_await token.wait(); });
    client.setToken("stale");
    Pending<bool> attempt(client.tryConnect());
    // With neither a session nor an auth connection, but with a connect under way, send() holds
    // the request back instead of refusing it; the next check depends on that.
    Pending<QJsonObject> request(client.send("user.get_profile", std::nullopt, 45s));
    EXPECT_FALSE(request.done()) << "the request waits for the connect under way";
    client.disconnect();
    // No event loop turn and no clock step lies between the disconnect and this check, so
    // disconnect() itself must wake the waiting request. Its own time limit of 45 s has not begun
    // to run out.
    ASSERT_TRUE(request.done()) << "still waiting although nothing will connect any more";
    EXPECT_TRUE(request.failed());
    token.complete(QString("fresh"));  // the refresh still answers, too late
    ASSERT_TRUE(spinUntil([&] { return attempt.done(); }));
    EXPECT_EQ(service.acceptedConnectionCount(), 0);
}

// --- requests and replies ------------------------------------------------------------------------

TEST_F(WebSocketClientTest, RequestFrameCarriesTypeFreshIdAndPayloadOnlyWhenGiven) {
    connectSession();
    service.replyWith("user.me", {{"id", "u1"}});
    service.replyWith("space.list", {});
    // No payload and an empty payload differ on the wire: std::nullopt leaves the key out of the
    // frame, while the empty object below sends it.
    const QJsonObject me = runTask(client.send("user.me", std::nullopt, 45s));
    const QJsonObject spaces = runTask(client.send("space.list", QJsonObject{}, 45s));

    const ReceivedFrame meFrame = service.requestsOf("user.me").first();
    EXPECT_FALSE(meFrame.hasPayload);
    ASSERT_TRUE(meFrame.requestId.has_value());
    EXPECT_EQ(meFrame.requestId->size(), 36);
    EXPECT_TRUE(service.requestsOf("space.list").first().hasPayload);
    EXPECT_NE(service.requestsOf("space.list").first().requestId, meFrame.requestId);
    // The whole reply map is the result.
    EXPECT_EQ(me.value("type").toString(), "user.me.response");
    EXPECT_EQ(me.value("request_id").toString(), *meFrame.requestId);
    EXPECT_EQ(me.value("payload").toObject().value("id").toString(), "u1");
    EXPECT_EQ(spaces.value("type").toString(), "space.list.response");
    // A reply that finds its request is consumed by it and is not repeated on the message stream.
    EXPECT_TRUE(stream.isEmpty());
}

TEST_F(WebSocketClientTest, RepliesMatchTheirOwnRequestWhateverTheOrder) {
    connectSession();
    // The service keeps both replies back, so the test can release the second one first. Matching
    // by arrival order would give b's reply to a.
    service.holdReplies("a");
    service.holdReplies("b", {{"which", "b"}});
    auto a = request("a");
    auto b = request("b");
    service.releaseHeld("b");
    ASSERT_TRUE(spinUntil([&] { return b->done(); }));
    EXPECT_FALSE(a->done());
    EXPECT_EQ(b->value().value("payload").toObject().value("which").toString(), "b");
    service.releaseHeld("a");
    ASSERT_TRUE(spinUntil([&] { return a->done(); }));
    EXPECT_EQ(client.pendingRequestCount(), 0);
}

TEST_F(WebSocketClientTest, IdLessReplyAnswersTheOldestPendingOfItsBaseType) {
    connectSession();
    // The service stays silent, so the replies below are written by hand and carry no request id.
    service.noReply("space.list");
    auto first = request("space.list");
    auto second = request("space.list");
    LogCapture log;
    // Without an id the type decides: cutting ".response" leaves "space.list", for which two
    // requests wait, and the older one gets the reply. The later "space.list.success" comes down
    // to the same base type and answers the one that remains.
    service.push(QJsonObject{{"type", "space.list.response"}, {"payload", QJsonObject{{"n", 1}}}});
    ASSERT_TRUE(spinUntil([&] { return first->done(); }));
    EXPECT_FALSE(second->done());
    EXPECT_EQ(first->value().value("payload").toObject().value("n").toInt(), 1);
    // The expected text stops at the opening quote because the request id after it is made afresh
    // for each request.
    EXPECT_TRUE(log.contains("Ambiguous fallback for response type \"space.list.response\". Pending request count for "
                             "type \"space.list\": 2. Resolving oldest pending request \""));
    service.push(QJsonObject{{"type", "space.list.success"}});
    ASSERT_TRUE(spinUntil([&] { return second->done(); }));
    EXPECT_TRUE(stream.isEmpty());
}

// Frames pushed by the service with no request waiting: where each one ends up.
struct InboundCase {
    const char *name;
    const char *text;
    QStringList streamTypes;  // what reaches messageStream, in order
    const char *logLine;      // a line that must be written (empty: none checked)
};

class Inbound : public WebSocketClientTest, public ::testing::WithParamInterface<InboundCase> {};

TEST_P(Inbound, GoesToTheStreamOrIsDropped) {
    const auto &c = GetParam();
    connectSession();
    LogCapture log;
    service.pushText(QString::fromUtf8(c.text));
    service.pushEvent("marker");  // frames arrive in order: once this is in, the case's frame was handled
    ASSERT_TRUE(spinUntil([&] { return streamHas("marker"); }));
    QStringList types;
    // The marker is only there to tell that the frame was handled, so it is left out of the
    // comparison.
    for (const auto &f : stream)
        if (f.value("type").toString() != "marker") types << f.value("type").toString();
    EXPECT_EQ(types, c.streamTypes) << c.name;
    if (*c.logLine) {
        EXPECT_TRUE(log.contains(QString::fromUtf8(c.logLine))) << c.name << "\n" << log.joined().toStdString();
    }
}

// For a frame whose id nobody waits for, the type decides: "message.send.success" looks like a
// reply and is dropped as late, "message.new" is passed on as an event. In the message of several
// lines a bad one costs only itself, so "a.one" and "a.two" both arrive.
INSTANTIATE_TEST_SUITE_P(
    Table, Inbound,
    ::testing::Values(
        InboundCase{"server event", R"({"type":"message.new","payload":{"id":"m1"}})", {"message.new"}, ""},
        InboundCase{"id-less reply with nothing pending is dropped", R"({"type":"space.list.response"})", {},
                    "WebSocket: Unmatched response without request_id (type=\"space.list.response\"). Dropping as "
                    "late/orphan response."},
        InboundCase{"unknown id with a reply suffix is dropped as late",
                    R"({"type":"message.send.success","request_id":"gone-1"})", {},
                    "WebSocket: Late response with unknown request_id \"gone-1\" (type=\"message.send.success\"). "
                    "Dropping."},
        InboundCase{"unknown id on an event type is a server event", R"({"type":"message.new","request_id":"gone-1"})",
                    {"message.new"}, ""},
        InboundCase{"heartbeat never reaches the stream", R"({"type":"heartbeat","payload":{"seq":1}})", {}, ""},
        InboundCase{"two objects on two lines, one bad line between",
                    "{\"type\":\"a.one\"}\n{not json}\n  \n{\"type\":\"a.two\"}\n", {"a.one", "a.two"},
                    "WebSocket: Error parsing message line: "},
        InboundCase{"one bad frame", "{broken", {}, "WebSocket: Error parsing message (invalid JSON)"},
        InboundCase{"a JSON value that is not an object", "[1,2]", {}, "WebSocket: Error parsing message (invalid JSON)"}),
    [](const auto &info) { return std::string("case") + std::to_string(info.index); });

TEST_F(WebSocketClientTest, HeartbeatFrameStillFeedsLivenessAndSequenceTracking) {
    connectSession();
    // Moves the clock away from the moment of the connect. The last-message time can then equal
    // the present only if the frames after this line updated it.
    clock.advance(10s);
    service.pushEvent("a", {}, 1);
    service.pushText(R"({"type":"heartbeat","payload":{"seq":5}})");
    service.pushEvent("marker");
    ASSERT_TRUE(spinUntil([&] { return streamHas("marker"); }));
    EXPECT_EQ(*client.lastMessageAt(), clock.now());
    pumpEvents();
    EXPECT_EQ(events.count("SeqGapDetectedEvent"), 1);  // heartbeat seq 5 against a known 1
}

TEST_F(WebSocketClientTest, SyncStatusNeededFalsePublishesSyncNotNeededAndStillReachesTheStream) {
    connectSession();
    // Both frames reach the stream. They differ on the bus, where the first counts as nothing to
    // sync and the second as a gap, hence one event of each kind.
    service.pushEvent("sync.status", {{"needed", false}});
    service.pushEvent("sync.status", {{"needed", true}});
    ASSERT_TRUE(spinUntil([&] { return stream.size() == 2; }));
    pumpEvents();
    EXPECT_EQ(events.count("SyncNotNeededEvent"), 1);
    EXPECT_EQ(events.count("SeqGapDetectedEvent"), 1);  // "needed" true counts as a gap
}

TEST_F(WebSocketClientTest, BinaryFramesAreIgnored) {
    connectSession();
    // The length is given explicitly because the data begins with a zero byte, at which a plain C
    // string would end and leave an empty array.
    service.pushBinary(QByteArray("\x00\x01\x02", 3));
    service.pushEvent("marker");
    ASSERT_TRUE(spinUntil([&] { return streamHas("marker"); }));
    EXPECT_EQ(stream.size(), 1);
}

TEST_F(WebSocketClientTest, RequestTimesOutOnTheClockAndItsLateReplyIsDroppedOrAnEvent) {
    connectSession();
    service.noReply("message.send");
    auto sending = request("message.send", QJsonObject{}, 45s);
    // One second before the limit of 45 s the request must still be waiting; the second step
    // reaches the limit exactly.
    clock.advance(44s);
    pumpEvents();
    EXPECT_FALSE(sending->done());
    clock.advance(1s);
    // No turn of the event loop is needed: the time-out runs within the clock step itself.
    ASSERT_TRUE(sending->failed());
    EXPECT_EQ(errorMessage(sending->error()),
              "TimeoutException: The server is taking too long to respond to \"message.send\" request. Please try again.");
    EXPECT_EQ(client.pendingRequestCount(), 0);

    // The id belongs to a request the client has already given up. Of the two frames sent with it,
    // the one typed as a success is dropped as a late reply, while "message.updated" is an event
    // in its own right and must not be lost.
    const QString id = *service.requestsOf("message.send").first().requestId;
    service.push(QJsonObject{{"type", "message.send.success"}, {"request_id", id}});
    service.push(QJsonObject{{"type", "message.updated"}, {"request_id", id}});
    ASSERT_TRUE(spinUntil([&] { return !stream.isEmpty(); }));
    EXPECT_EQ(stream.size(), 1);
    EXPECT_EQ(stream.first().value("type").toString(), "message.updated");
}

// Whoever awaits a reply learns it will not come when the client goes away; left waiting, its
// coroutine would stay suspended for good (the call's media transports waited so on "connect").
TEST_F(WebSocketClientTest, AClientDestroyedWithARequestInFlightFailsItsWaiter) {
    // A client owned by the test itself, since the fixture's own lives until the test ends and
    // could not be destroyed halfway.
    auto own = clientWith([](ApiConfig &) {});
    runTask(own->connect(service.url().toString(), "tok-1"));
    ASSERT_TRUE(own->isConnected());
    service.noReply("voice.connect_transport");
    const int before = service.count("voice.connect_transport");
    Pending<QJsonObject> waiting(own->send("voice.connect_transport", QJsonObject{}, 45s));
    ASSERT_TRUE(service.waitForRequests("voice.connect_transport", before + 1));
    ASSERT_FALSE(waiting.done());

    own.reset();
    // Looked at straight after the destruction: the destructor has to fail the waiter itself,
    // because no client is left to do so in a later turn of the event loop.
    ASSERT_TRUE(waiting.done()) << "the request's waiter is still suspended";
    EXPECT_EQ(errorMessage(waiting.error()), "NetworkException: WebSocket client closed");
}

TEST_F(WebSocketClientTest, SendWhileDisconnectedFailsAtOnce) {
    Pending<QJsonObject> sending(client.send("space.list", QJsonObject{}, 45s));
    ASSERT_TRUE(sending.failed());
    EXPECT_EQ(errorMessage(sending.error()), "NetworkException: Нет соединения с сервером");
}

TEST_F(WebSocketClientTest, SendDuringAFailingConnectWaitsTheFullWindow) {
    service.setHandshake(FakeService::Handshake::Stall);
    Pending<void> connecting(client.connect(service.url().toString(), "t"));
    // Sent while the handshake hangs, so the request waits for the connect instead of failing like
    // one sent with no connect under way.
    Pending<QJsonObject> sending(client.send("space.list", QJsonObject{}, 45s));
    EXPECT_FALSE(sending.done());
    clock.advance(15s);  // the connect gives up
    ASSERT_TRUE(spinUntil([&] { return connecting.done(); }));
    EXPECT_TRUE(connecting.failed());
    // The wait is measured from the send, not from the failure of the connect: 15 s for the
    // connect plus 2 s makes 17 s. At 16.9 s the request is still open, and the last 100 ms end
    // it.
    clock.advance(1900ms);
    pumpEvents();
    EXPECT_FALSE(sending.done());  // still inside connect time-out + 2 s
    clock.advance(100ms);
    ASSERT_TRUE(sending.failed());
    EXPECT_EQ(errorMessage(sending.error()),
              "NetworkException: Восстанавливаем соединение. Попробуйте через несколько секунд.");
}

TEST_F(WebSocketClientTest, SendDuringASuccessfulConnectGoesOutOnceConnected) {
    Completer<std::optional<QString>> token;
    client.setTokenRefreshCallback([token]() -> QCoro::Task<std::optional<QString>> { co_return co_await token.wait(); });
    client.setToken("t");
    service.replyWith("space.list", {});
    Pending<bool> attempt(client.tryConnect());
    Pending<QJsonObject> sending(client.send("space.list", QJsonObject{}, 45s));
    // Five seconds stay well inside both the wait for the token and the wait of the held request,
    // so neither runs out before the token comes.
    clock.advance(5s);
    token.complete(QString("t2"));
    ASSERT_TRUE(spinUntil([&] { return sending.done(); }));
    EXPECT_EQ(sending.value().value("type").toString(), "space.list.response");
}

// --- loss and the three closes ---------------------------------------------------------------------

struct CloseCase {
    const char *name;
    // Does the closing for one case. It takes both ends because some closes start at the client
    // and one at the service.
    std::function<void(WebSocketClientImpl &, FakeService &)> close;
    const char *reason;
    bool disconnectedEvent;  // WebSocketDisconnectedEvent and onConnectionLost
};

class Closing : public WebSocketClientTest, public ::testing::WithParamInterface<CloseCase> {};

// Two requests are in flight, so the test shows that the close fails both, with the same reason,
// and leaves none pending. The reason tells callers who ended the connection.
TEST_P(Closing, FailsPendingRequestsWithTheReasonOfTheClose) {
    const auto &c = GetParam();
    connectSession();
    service.noReply("space.list");
    auto a = request("space.list");
    auto b = request("space.list");
    LogCapture log;
    c.close(client, service);
    ASSERT_TRUE(spinUntil([&] { return a->done() && b->done(); }));
    EXPECT_EQ(errorMessage(a->error()), QString("NetworkException: ") + c.reason) << c.name;
    EXPECT_EQ(errorMessage(b->error()), QString("NetworkException: ") + c.reason) << c.name;
    EXPECT_TRUE(log.contains(QStringLiteral("WebSocket: Failing 2 pending requests: %1").arg(c.reason))) << c.name;
    EXPECT_FALSE(client.isConnected());
    EXPECT_EQ(client.pendingRequestCount(), 0);
    pumpEvents();
    // Only a close the client did not ask for counts as a loss. The event and the callback must
    // agree, both once or both not at all.
    EXPECT_EQ(events.count("WebSocketDisconnectedEvent"), c.disconnectedEvent ? 1 : 0) << c.name;
    EXPECT_EQ(lostCalls, c.disconnectedEvent ? 1 : 0) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, Closing,
    ::testing::Values(
        CloseCase{"closeConnection", [](WebSocketClientImpl &c, FakeService &) { c.closeConnection(); },
                  "Connection closed for reconnect", false},
        CloseCase{"disconnect", [](WebSocketClientImpl &c, FakeService &) { c.disconnect(); }, "WebSocket disconnected",
                  false},
        CloseCase{"service closes cleanly", [](WebSocketClientImpl &, FakeService &s) { s.closeSession(); },
                  "Connection lost", true}),
    [](const auto &info) { return std::string("case") + std::to_string(info.index); });

TEST_F(WebSocketClientTest, DroppedConnectionIsALossWithEventCallbackAndFailedRequests) {
    connectSession();
    service.noReply("space.list");
    auto a = request("space.list");
    // Ends the connection without a closing handshake, in contrast to closeSession() in the table
    // above.
    service.abortSession();
    ASSERT_TRUE(spinUntil([&] { return a->done(); }));
    EXPECT_TRUE(a->failed());
    const QString reason = errorMessage(a->error());
    // A dropped TCP connection is reported either as an error or as the end of the stream.
    EXPECT_TRUE(reason == "NetworkException: Connection error" || reason == "NetworkException: Connection lost")
        << reason.toStdString();
    // Only the error path reports on the error stream, so its count is checked just for that
    // outcome.
    if (reason.endsWith("error")) {
        EXPECT_EQ(streamErrors.size(), 1);
    }
    pumpEvents();
    EXPECT_EQ(events.count("WebSocketDisconnectedEvent"), 1);
    EXPECT_EQ(lostCalls, 1);
    EXPECT_FALSE(client.isConnected());
}

TEST_F(WebSocketClientTest, ClosesKeepTheTokenAndOnlyDisconnectTurnsAutoReconnectOff) {
    connectSession("keep-me");
    client.closeConnection();
    EXPECT_EQ(client.token(), QString("keep-me"));
    // Closing forgets when the last message came, so an old time cannot be taken for a sign of
    // life of the next connection.
    EXPECT_FALSE(client.lastMessageAt().has_value());
    // closeConnection() leaves the address and the token in place, and so a bare tryConnect() can
    // open the session again.
    Pending<bool> again(client.tryConnect());
    ASSERT_TRUE(spinUntil([&] { return again.done(); }));
    EXPECT_TRUE(again.value());
    client.disconnect();
    EXPECT_EQ(client.token(), QString("keep-me"));
    EXPECT_FALSE(client.isConnected());
    pumpEvents();
    // Our own closes never read as a loss.
    EXPECT_EQ(events.count("WebSocketDisconnectedEvent"), 0);
    EXPECT_EQ(lostCalls, 0);
}

TEST_F(WebSocketClientTest, OfflineTimeOfALossIsReportedByTheNextDirectConnect) {
    connectSession();
    service.closeSession();
    // The client has to notice the loss before the clock moves, because its offline time starts
    // there. Advancing earlier would put the 7 s before the loss, and the event would report less.
    ASSERT_TRUE(spinUntil([&] { return !client.isConnected(); }));
    clock.advance(7s);
    std::optional<Millis> offline;
    auto sub = bus.on<WebSocketConnectedEvent>([&](const WebSocketConnectedEvent &e) { offline = e.disconnectDuration; });
    runTask(client.connect(service.url().toString(), "tok"));
    pumpEvents();
    ASSERT_TRUE(offline.has_value());
    EXPECT_EQ(*offline, 7s);
}

// --- heartbeat -----------------------------------------------------------------------------------

TEST_F(WebSocketClientTest, HeartbeatPingEvery25sOnlyWhileConnected) {
    connectSession();
    // A second short of the period no ping may have gone out; the next step completes 25 s and the
    // first one must arrive.
    clock.advance(24s);
    pumpEvents();
    EXPECT_EQ(service.count("heartbeat.ping"), 0);
    clock.advance(1s);
    ASSERT_TRUE(service.waitForRequests("heartbeat.ping", 1));
    clock.advance(25s);
    // Waits for each ping before the clock moves again, so that the two periods are counted one by
    // one.
    ASSERT_TRUE(service.waitForRequests("heartbeat.ping", 2));
    const ReceivedFrame ping = service.requestsOf("heartbeat.ping").first();
    EXPECT_FALSE(ping.hasPayload);
    EXPECT_TRUE(ping.requestId.has_value());
    // A ping has a request id like any request, yet it is not kept as pending. Otherwise a close
    // would count it among the failed requests.
    EXPECT_EQ(client.pendingRequestCount(), 0);  // not awaited as a request

    client.closeConnection();
    // Four whole periods without a connection; the count must stay at the 2 pings sent before the
    // close.
    clock.advance(100s);
    for (int i = 0; i < 10; ++i) pumpEvents();
    EXPECT_EQ(service.count("heartbeat.ping"), 2);
}

// --- masking -------------------------------------------------------------------------------------

TEST_F(WebSocketClientTest, LogsMaskSecretsWhileTheWireKeepsThem) {
    // Frame lines are written while a sink keeps them: here the console, the logger being at debug.
    auto logged = clientWith([](ApiConfig &c) { c.logger = std::make_shared<ApiLogger>(LogLevel::debug); });
    runTask(logged->connect(service.url().toString(), "tok-1"));
    service.handle("auth.update_email", [](const ServiceRequest &r) {
        r.reply({{"access_token", "AT-9"}, {"user", QJsonObject{{"name", "Ann"}}}});
    });
    // A pre-signed storage address: its signature and the credential it was signed with.
    service.handle("file.get_download_url", [](const ServiceRequest &r) {
        r.reply({{"download_url", "https://bucket.s3.example.com/f1?X-Amz-Algorithm=AWS4-HMAC-SHA256"
                                  "&X-Amz-Credential=AKIAEXAMPLEKEY%2F20260101%2Feu%2Fs3%2Faws4_request"
                                  "&X-Amz-Signature=SIGNATURE-1&X-Amz-Expires=900"},
                 {"expires_at", qint64(4102444800)}});
    });
    LogCapture log;
    // The sensitive keys come in upper and mixed case, one of them inside a list within a nested
    // object, so a masking that compares exact names or looks only at the top level would let some
    // through.
    const QJsonObject payload = jsonObject(R"({"email":"a@b.c","PASSWORD":"hunter2",
        "profile":{"New_Password":"p2","pins":[{"pin_code":"1234"}]}})");
    runTask(logged->send("auth.update_email", payload, 45s));
    runTask(logged->send("file.get_download_url", QJsonObject{{"file_id", "f1"}}, 45s));

    const ReceivedFrame onWire = service.requestsOf("auth.update_email").first();
    // The service receives the payload unchanged: masking works on what goes to the log and never
    // on the frame that is sent.
    EXPECT_EQ(onWire.payload, payload);
    const QString all = log.joined();
    EXPECT_TRUE(all.contains("WebSocket: Sending -> "));
    EXPECT_TRUE(all.contains("WebSocket: Received <- "));
    for (const char *secret : {"hunter2", "p2", "1234", "AT-9", "AKIAEXAMPLEKEY", "SIGNATURE-1"})
        EXPECT_FALSE(all.contains(secret)) << secret;
    // Masking is picky: the harmless parts of the signed address and ordinary fields stay
    // readable, since a log with everything blanked would be of little use.
    EXPECT_TRUE(all.contains("X-Amz-Expires=900"));
    EXPECT_TRUE(all.contains("a@b.c"));
    EXPECT_TRUE(all.contains("Ann"));
}

// Per-frame lines cost more than the frame's own handling; nothing is built for a line that no
// sink would keep, while the client's other lines are written as before.
TEST_F(WebSocketClientTest, FrameLinesAreBuiltOnlyWhileASinkKeepsThem) {
    struct Case {
        const char *name;
        std::shared_ptr<ApiLogger> logger;
        // Whether the frame lines are expected. Of the loggers in the table only the one at debug
        // keeps them; without any logger they are left out too.
        bool frameLines;
    };
    const Case cases[] = {
        {"no logger configured", nullptr, false},
        {"the compiled-in logger (errors only)", std::make_shared<ApiLogger>(LogLevel::error), false},
        {"a logger at info", std::make_shared<ApiLogger>(LogLevel::info), false},
        {"a logger at debug", std::make_shared<ApiLogger>(LogLevel::debug), true},
    };
    service.replyWith("space.list", {{"spaces", QJsonArray{}}});
    for (const Case &c : cases) {
        // A new client for each case, because the logger is part of the configuration a client is
        // built with.
        auto probe = clientWith([&](ApiConfig &config) { config.logger = c.logger; });
        LogCapture log;
        runTask(probe->connect(service.url().toString(), "tok-1"));
        runTask(probe->send("space.list", QJsonObject{}, 45s));
        service.pushEvent("space.updated", {{"space_id", "s1"}});
        // Waits for the pushed frame only where a line about it is expected. In the other cases
        // the condition holds at once, and the pumping below gives an unwanted line the chance to
        // appear.
        ASSERT_TRUE(spinUntil([&] { return log.contains("space.updated") || !c.frameLines; }));
        pumpEvents();
        // Proves that the capture works in this case too; without it, the absence of frame lines
        // could also mean that nothing was captured.
        EXPECT_TRUE(log.contains("WebSocket: Connected successfully")) << c.name;
        EXPECT_EQ(log.contains("WebSocket: Sending -> "), c.frameLines) << c.name;
        EXPECT_EQ(log.contains("WebSocket: Received <- "), c.frameLines) << c.name;
        probe->disconnect();
        // The next case connects to the same service, so the old connection has to be gone first,
        // or its push could go to the wrong one.
        ASSERT_TRUE(spinUntil([&] { return service.openConnections().isEmpty(); }));
    }
}

TEST_F(WebSocketClientTest, AFrameLineIsAMaskedExcerptNeverTheWholeFrame) {
    auto logged = clientWith([](ApiConfig &c) { c.logger = std::make_shared<ApiLogger>(LogLevel::debug); });
    std::vector<QJsonObject> heard;
    QObject::connect(logged.get(), &WebSocketClient::messageStream, [&](const QJsonObject &f) { heard.push_back(f); });
    runTask(logged->connect(service.url().toString(), "tok-1"));
    LogCapture log;
    const QString body(300'000, QLatin1Char('b'));
    // The two frames take different ways into the log: the first has nothing to mask and is logged
    // as it came, the second must be masked and encoded again. Both ways have to respect the
    // bound.
    service.pushEvent("message.new", {{"text", body}});                               // logged as received
    service.pushEvent("message.new", {{"text", body}, {"refresh_token", "RT-SECRET"}});  // re-encoded masked
    ASSERT_TRUE(spinUntil([&] { return heard.size() == 2; }));
    // The cut concerns the log only; subscribers get all 300,000 characters.
    EXPECT_EQ(heard[1].value("payload").toObject().value("text").toString().size(), body.size());  // the frame is whole

    const QStringList lines = log.lines().filter("WebSocket: Received <- ");
    ASSERT_EQ(lines.size(), 2);
    for (const QString &line : lines) {
        // The bound applies to the excerpt; the 100 extra characters leave room for the text in
        // front of it and the mark that tells of the cut.
        EXPECT_LT(line.size(), logbounds::kMaxExcerptChars + 100) << line.left(100).toStdString();
        EXPECT_TRUE(line.contains("…[cut, ")) << line.left(100).toStdString();
    }
    EXPECT_FALSE(log.joined().contains("RT-SECRET"));
}

// --- size limits ---------------------------------------------------------------------------------

TEST_F(WebSocketClientTest, AMessageOverTheLimitClosesTheSessionWithALogLineAndNothingElseReadsIt) {
    // 64 * 1024 is the 65536 bytes named in the log line expected below.
    auto limited = clientWith([](ApiConfig &c) { c.maxIncomingMessageBytes = 64 * 1024; });
    int lost = 0;
    limited->setOnConnectionLost([&] { ++lost; });
    QStringList heard;
    QObject::connect(limited.get(), &WebSocketClient::messageStream,
                     [&](const QJsonObject &f) { heard << f.value("type").toString(); });
    runTask(limited->connect(service.url().toString(), "tok-1"));
    ASSERT_TRUE(spinUntil([&] { return service.sessionConnection() != nullptr; }));
    LogCapture log;

    // Just below the limit passes whole.
    service.pushEvent("fits", {{"text", QString(60 * 1024, QLatin1Char('f'))}});
    ASSERT_TRUE(spinUntil([&] { return heard.contains("fits"); }));
    EXPECT_TRUE(limited->isConnected());

    // 102400 characters go over the limit by themselves. The client must treat the resulting close
    // as a loss, so the callback tells when it is done.
    service.pushEvent("too.big", {{"text", QString(100 * 1024, QLatin1Char('x'))}});
    ASSERT_TRUE(spinUntil([&] { return lost == 1; }));
    EXPECT_FALSE(limited->isConnected());
    EXPECT_FALSE(heard.contains("too.big"));
    EXPECT_TRUE(log.contains("WebSocket: Closed the session connection: an incoming message was over the 65536-byte limit (1009)"))
        << log.joined().toStdString();
    // Not even an excerpt of the refused message may be written: ten of its filler characters in a
    // row would give it away.
    EXPECT_FALSE(log.joined().contains("xxxxxxxxxx"));

    // The connection comes back as after any loss.
    runTask(limited->connect(service.url().toString(), "tok-1"));
    EXPECT_TRUE(limited->isConnected());
}

TEST_F(WebSocketClientTest, AMessageOverTheLimitEndsTheAuthConnectionAndFailsItsRequest) {
    auto limited = clientWith([](ApiConfig &c) { c.maxIncomingMessageBytes = 64 * 1024; });
    runTask(limited->connectForAuth(service.url().toString()));
    ASSERT_TRUE(spinUntil([&] { return service.authConnection() != nullptr; }));
    // Here the oversized message is the reply itself, so it can never reach its request. The close
    // of the connection has to fail that request, and no step of the clock is needed for it.
    service.handle("auth.login", [](const ServiceRequest &r) { r.reply({{"blob", QString(100 * 1024, QLatin1Char('x'))}}); });
    LogCapture log;
    Pending<QJsonObject> login(limited->send("auth.login", QJsonObject{{"email", "a@b.c"}}, 45s));
    ASSERT_TRUE(spinUntil([&] { return login.done(); }));
    EXPECT_TRUE(login.failed());
    EXPECT_FALSE(limited->isAuthConnected());
    EXPECT_TRUE(log.contains("WebSocket: Closed the auth connection: an incoming message was over the 65536-byte limit (1009)"))
        << log.joined().toStdString();
}

// --- the auth connection ---------------------------------------------------------------------------

TEST_F(WebSocketClientTest, AuthConnectionIsBareAndNeverCountsAsTheSession) {
    service.replyWith("auth.login", {{"ok", true}});
    runTask(client.connectForAuth(service.url().toString()));
    ASSERT_TRUE(spinUntil([&] { return service.authConnection() != nullptr; }));
    // No token, sequence number or heartbeat version is put into the address, unlike for the
    // session.
    EXPECT_TRUE(service.authConnection()->query().isEmpty());
    EXPECT_FALSE(client.isConnected());
    EXPECT_TRUE(client.isAuthConnected());
    EXPECT_FALSE(client.lastMessageAt().has_value());

    // With no session open, the request goes out over the auth connection, which the service
    // confirms below.
    const QJsonObject reply = runTask(client.send("auth.login", QJsonObject{{"email", "a@b.c"}}, 45s));
    EXPECT_EQ(reply.value("type").toString(), "auth.login.response");
    EXPECT_FALSE(service.requestsOf("auth.login").first().onSession);
    // Frames on it feed neither liveness nor the sequence numbers.
    service.pushEvent("x", {}, 1, 999);
    ASSERT_TRUE(spinUntil([&] { return streamHas("x"); }));
    EXPECT_FALSE(client.lastMessageAt().has_value());
    EXPECT_EQ(seq.lastUserSeq(), 0);

    client.disconnectAuth();
    EXPECT_FALSE(client.isAuthConnected());
    ASSERT_TRUE(spinUntil([&] { return service.openConnections().isEmpty(); }));
    pumpEvents();
    EXPECT_TRUE(events.names().isEmpty());
    EXPECT_EQ(lostCalls, 0);
}

TEST_F(WebSocketClientTest, AuthConnectionLossFailsOnlyItsRequestsAndPublishesNothing) {
    runTask(client.connectForAuth(service.url().toString()));
    service.noReply("auth.refresh_token");
    auto refresh = request("auth.refresh_token");
    // Cuts the connection from the service's side. The request in flight fails, but neither the
    // disconnect event nor the callback may follow, as those speak for the session alone.
    service.authConnection()->abort();
    ASSERT_TRUE(spinUntil([&] { return refresh->done(); }));
    EXPECT_TRUE(refresh->failed());
    EXPECT_FALSE(client.isAuthConnected());
    pumpEvents();
    EXPECT_EQ(events.count("WebSocketDisconnectedEvent"), 0);
    EXPECT_EQ(lostCalls, 0);
}

TEST_F(WebSocketClientTest, WithTheSessionUpAuthRequestsUseItAndDisconnectAuthLeavesItOpen) {
    connectSession();
    LogCapture log;
    // With the session open this returns without a second socket, which is why isAuthConnected()
    // stays false afterwards.
    runTask(client.connectForAuth(service.url().toString()));
    EXPECT_TRUE(log.contains("WebSocket: Already connected"));
    EXPECT_FALSE(client.isAuthConnected());
    service.replyWith("auth.refresh_token", {{"access_token", "n"}});
    runTask(client.send("auth.refresh_token", QJsonObject{}, 45s));
    EXPECT_TRUE(service.requestsOf("auth.refresh_token").first().onSession);

    // Nothing of its own is open for disconnectAuth() to close. The request after it proves that
    // the session still carries traffic, beyond what the connected flag claims.
    client.disconnectAuth();
    EXPECT_TRUE(client.isConnected());
    service.replyWith("space.list", {});
    EXPECT_NO_THROW(runTask(client.send("space.list", QJsonObject{}, 45s)));
    EXPECT_EQ(service.acceptedConnectionCount(), 1);
}

TEST_F(WebSocketClientTest, TwoCallersOpeningTheAuthConnectionShareOne) {
    Pending<void> first(client.connectForAuth(service.url().toString()));
    // Starts while the first call is still opening its socket. It must join that attempt, so both
    // tasks finish without a failure and the service accepts one connection.
    Pending<void> second(client.connectForAuth(service.url().toString()));
    ASSERT_TRUE(spinUntil([&] { return first.done() && second.done(); }));
    EXPECT_FALSE(first.failed());
    EXPECT_FALSE(second.failed());
    // Gives a second socket, if there were one, time to arrive before the connections are counted.
    for (int i = 0; i < 10; ++i) pumpEvents();
    EXPECT_EQ(service.acceptedConnectionCount(), 1);
}

TEST_F(WebSocketClientTest, AuthConnectFailureIsThrownAsANetworkFailure) {
    service.setHandshake(FakeService::Handshake::Refuse);
    Pending<void> opening(client.connectForAuth(service.url().toString()));
    ASSERT_TRUE(spinUntil([&] { return opening.done(); }));
    ASSERT_TRUE(opening.failed());
    EXPECT_TRUE(errorMessage(opening.error()).startsWith("NetworkException"));
}

} // namespace

// A start with the file log setting on tees the debug print into the file: frame lines then reach it
// although the console logger keeps only errors, each one cut to its bound.
TEST_F(WebSocketClientTest, WithTheFileLogTeedFrameLinesReachTheFileCut) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    installDebugPrintTee();  // with no capture installed, so the handler chain is the program's
    // File logging is switched on for ApiLogger as a whole and not for one client, so the test
    // also has to switch it off again.
    runTask(ApiLogger::enableFileLogging(dir.path(), &clock));
    auto shipped = clientWith([](ApiConfig &c) { c.logger = std::make_shared<ApiLogger>(LogLevel::error); });
    bool heard = false;
    QObject::connect(shipped.get(), &WebSocketClient::messageStream, [&] { heard = true; });
    runTask(shipped->connect(service.url().toString(), "tok-1"));
    service.pushEvent("message.new", {{"text", QString(300'000, QLatin1Char('b'))}});
    ASSERT_TRUE(spinUntil([&] { return heard; }));
    // The received frame may still be waiting to be written, so the file is read only after a
    // flush.
    runTask(ApiLogger::flushLogs());
    QFile file(dir.path() + "/quorvalin.log");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n').filter("WebSocket: Received <- ");
    // Switched off before the count is asserted, because a failing ASSERT leaves the test at once
    // and file logging would stay on for the tests that follow.
    runTask(ApiLogger::disableFileLogging());
    ASSERT_EQ(lines.size(), 1);
    EXPECT_LT(lines.first().size(), logbounds::kMaxExcerptChars + 100);
}
