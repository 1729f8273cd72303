/*
 * Checks the exchange of a stored refresh token for a new token pair: how replies are classified,
 * when an attempt is repeated and what is saved. The refresher reads the token and session id
 * through the token store, sends them with the fake client and waits on a manual clock, so a test
 * moves time itself. After a clock step the events must be pumped before the effects can be seen.
 * A refresh token can be spent once, which is why the tests count sends so closely: callers share
 * one flight, a retry first looks at the stored token, and a late reply is preferred to a second
 * send.
 */
#include "core/config/api_config.h"
#include "core/exceptions/api_exception.h"
#include "data/repositories/auth_token_store.h"
#include "data/repositories/storage_repository_impl.h"
#include "data/services/auth_token_refresher.h"
#include "support/async_helpers.h"
#include "support/fake_websocket_client.h"
#include "support/in_memory_storage_adapter.h"
#include "support/json_helpers.h"
#include "support/manual_clock.h"
#include "support/test_config.h"

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

const QString kRefresh = "auth.refresh_token";

// Members are built in the order they are declared, so the storage, clock, config and client must
// come before the store and refresher that use them. The client starts disconnected, which makes a
// refresh open a short-lived connection of its own unless a test connects it first.
struct AuthTokenRefresherTest : ::testing::Test {
    std::shared_ptr<InMemoryStorageAdapter> adapter = std::make_shared<InMemoryStorageAdapter>();
    StorageRepositoryImpl storage{adapter};
    ManualClock clock;
    ApiConfig config = loopbackConfig();
    FakeWebSocketClient client;
    AuthTokenStore store{storage, clock};
    AuthTokenRefresher refresher{client, store, config, clock};

    AuthTokenRefresherTest() {
        client.setConnected(false);
        adapter->values = {{"refresh_token", "r1"}, {"session_id", "s1"}};
    }

    void answer(const QJsonObject &reply) {
        // The reply is captured by value because the handler runs after this method has returned.
        client.setHandler(kRefresh, [reply](const FakeWebSocketClient::Request &) { return reply; });
    }

    // Runs a refresh to its end, letting the retry delays pass on the manual clock.
    AuthResult drive(Pending<AuthResult> &pending) {
        // Events are pumped before the clock moves, so that the flight has set up its wait by
        // then. Delays of 2 s and 4 s take about 12 steps of 500 ms; the limit of 200 steps, 100 s
        // on the clock, keeps a stuck flight from looping for ever.
        for (int i = 0; i < 200 && !pending.done(); ++i) {
            pumpEvents(1);
            if (!pending.done()) clock.advance(500ms);
        }
        EXPECT_TRUE(pending.done());
        return pending.value();
    }
    AuthResult refresh() {
        // The pending object stays in this scope until the refresh has ended, since drive works on
        // it by reference.
        Pending<AuthResult> pending(refresher.refresh("Desk", "Agent/1"));
        return drive(pending);
    }
};

QJsonObject frame(const QString &type, const char *payload) {
    return QJsonObject{{"type", type}, {"payload", jsonObject(payload)}};
}

TEST_F(AuthTokenRefresherTest, RepliesAreClassifiedIntoOutcomeAndRetry) {
    struct Case {
        const char *name;
        QString type;
        const char *payload;
        int expectedSends;
        bool success;
        QString error;  // exact, or a prefix when it ends with "…"
        std::optional<QString> errorCode;
    };
    const QString ok = "auth.refresh_token.response";
    // One send means the reply settled the matter; three means it was taken for a transport
    // problem and repeated to the limit. An error_code is trimmed and decides before a token in
    // the same payload, so "RATE" fails despite its access_token. An error frame holding session
    // fields, even a null session_id, counts as malformed and is retried. A plain "code" is
    // lowercased into the message, as in "code=invalid_grant: bad grant", and leaves errorCode
    // unset.
    const QList<Case> cases{
        {"success", ok, R"({"access_token":"a2","refresh_token":"r2","expires_in":60})", 1, true, {}, {}},
        {"wipe code", ok, R"({"error_code":"SESSION_REVOKED","message":"revoked"})", 1, false, "revoked",
         QString("SESSION_REVOKED")},
        {"wipe code in an error frame without message", "error", R"({"error_code":" TOKEN_INVALID "})", 1, false,
         "Token refresh failed", QString("TOKEN_INVALID")},
        {"transport code", "error", R"({"error_code":"AUTH_UPSTREAM_TIMEOUT","error":"slow"})", 3, false,
         "Token refresh failed after 3 attempts: NetworkException: Auth-service unavailable: AUTH_UPSTREAM_TIMEOUT (slow)…",
         {}},
        {"other code", ok, R"({"error_code":"RATE","error":"calm down","access_token":"x"})", 1, false, "calm down",
         QString("RATE")},
        {"error frame carrying a token", "error", R"({"access_token":"a2","message":"odd"})", 3, false,
         "Token refresh failed after 3 attempts: NetworkException: Malformed refresh response (network degradation "
         "suspected)…",
         {}},
        {"error frame with a null session id", "error", R"({"session_id":null})", 3, false,
         "Token refresh failed after 3 attempts: NetworkException: Malformed…", {}},
        {"error frame with a code", "error", R"({"code":"Invalid_Grant","message":"bad grant"})", 1, false,
         "code=invalid_grant: bad grant", {}},
        {"error frame with nothing", "error", R"({})", 1, false, "Token refresh failed", {}},
        {"success frame without a token", ok, R"({"refresh_token":"r2"})", 1, false,
         "No access token received from server", {}},
        {"success frame without a token but a message", ok, R"({"message":"try later"})", 1, false, "try later", {}},
        {"refusal text with a code", ok, R"({"error":"boom","code":"X9"})", 1, false, "code=x9: boom", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The success case replaces the stored pair with r2, so each case is put back to the same
        // starting session.
        adapter->values = {{"refresh_token", "r1"}, {"session_id", "s1"}};
        client.clearRequests();
        answer(frame(c.type, c.payload));
        const AuthResult result = refresh();
        EXPECT_EQ(client.count(kRefresh), c.expectedSends);
        EXPECT_EQ(result.isSuccess(), c.success);
        // The character is the ellipsis that marks a prefix in the table. It is cut off before
        // comparing, because the real message goes on with further text at that point.
        if (c.error.endsWith(QChar(0x2026))) {
            EXPECT_TRUE(result.error.value_or("").startsWith(c.error.chopped(1))) << result.error.value_or("").toStdString();
        } else if (!c.success) {
            EXPECT_EQ(result.error, c.error);
        }
        EXPECT_EQ(result.errorCode, c.errorCode);
        EXPECT_FALSE(client.isConnected()) << "the short-lived connection is closed again";
    }
}

TEST_F(AuthTokenRefresherTest, TransportFailuresAreRetriedAndRefusalsOfTheClientAreNot) {
    struct Case {
        const char *name;
        std::function<void()> fail;
        int expectedSends;
        QString errorPrefix;
    };
    // Time-outs and server errors are repeated up to three sends. A validation error would meet
    // the same refusal again and stops after one, as does an exception from outside the API types,
    // which also gets its own prefix.
    const QList<Case> cases{
        {"time-out", [] { throw TimeoutException::request("auth.refresh_token", 45s); }, 3,
         "Token refresh failed after 3 attempts: TimeoutException"},
        {"server", [] { throw ServerException("bad gateway", 502); }, 3,
         "Token refresh failed after 3 attempts: ServerException"},
        {"not retryable", [] { throw ValidationException("payload rejected"); }, 1,
         "Token refresh failed: payload rejected"},
        {"not an api failure", [] { throw std::runtime_error("garbled"); }, 1,
         "Unexpected error during token refresh: garbled"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        client.clearRequests();
        // The function is copied into the handler. It always throws, so the empty object after it
        // just satisfies the declared return type.
        client.setHandler(kRefresh, [fail = c.fail](const FakeWebSocketClient::Request &) -> QJsonObject {
            fail();
            return {};
        });
        const AuthResult result = refresh();
        EXPECT_EQ(client.count(kRefresh), c.expectedSends);
        EXPECT_TRUE(result.error.value_or("").startsWith(c.errorPrefix)) << result.error.value_or("").toStdString();
        EXPECT_FALSE(result.errorCode.has_value());
    }
}

TEST_F(AuthTokenRefresherTest, RetriesWaitTheRetryPolicyDelays) {
    answer(frame("error", R"({"error_code":"AUTH_UPSTREAM_UNAVAILABLE"})"));
    Pending<AuthResult> pending(refresher.refresh("Desk", "Agent/1"));
    pumpEvents();
    EXPECT_EQ(client.count(kRefresh), 1);
    // The first delay is 2 s: at 1999 ms there is still one send, and the next millisecond brings
    // the second. The following delay is 4 s.
    clock.advance(1999ms);
    pumpEvents();
    EXPECT_EQ(client.count(kRefresh), 1);
    clock.advance(1ms);
    pumpEvents();
    EXPECT_EQ(client.count(kRefresh), 2);
    clock.advance(4s);
    pumpEvents();
    EXPECT_EQ(client.count(kRefresh), 3);
    // The third attempt is the last, so its failure ends the refresh without another wait.
    EXPECT_TRUE(pending.done());
}

TEST_F(AuthTokenRefresherTest, SuccessSavesThePairAndSendsTheStoredSession) {
    answer(frame("auth.refresh_token.response", R"({"access_token":"a2","refresh_token":"r2","session_id":"s2"})"));
    const AuthResult result = refresh();
    ASSERT_TRUE(result.isSuccess());
    // The reply gave no expires_in, so the lifetime falls back to 900.
    EXPECT_EQ(result.expiresIn, 900);
    EXPECT_EQ(store.getAccessToken(), QString("a2"));
    EXPECT_EQ(adapter->values.value("refresh_token"), "r2");
    EXPECT_EQ(adapter->values.value("session_id"), "s2");

    // The request carries the old pair, r1 and s1, because it was built before the reply brought
    // r2 and s2.
    const auto sent = client.requestsOf(kRefresh).first().payload.value();
    EXPECT_EQ(sent, jsonObject(R"({"refresh_token":"r1","session_id":"s1","device_name":"Desk",
                                  "device_type":"desktop","user_agent":"Agent/1"})"));
    EXPECT_EQ(client.connectForAuthCount, 1);
    EXPECT_EQ(client.disconnectAuthCount, 1);

    // Without a stored session the key is left out of the request altogether, not sent empty.
    adapter->values.remove("session_id");
    refresh();
    EXPECT_FALSE(client.requestsOf(kRefresh).last().payload->contains("session_id"));
}

TEST_F(AuthTokenRefresherTest, OverTheSessionConnectionNothingIsOpenedOrClosed) {
    // With a session connection already up, the refresh borrows it. Closing it afterwards would
    // cut off the rest of the session, so both counters must stay at zero.
    client.setConnected(true);
    answer(frame("auth.refresh_token.response", R"({"access_token":"a2","refresh_token":"r2"})"));
    EXPECT_TRUE(refresh().isSuccess());
    EXPECT_EQ(client.connectForAuthCount, 0);
    EXPECT_EQ(client.disconnectAuthCount, 0);
    EXPECT_TRUE(client.isConnected());
}

TEST_F(AuthTokenRefresherTest, CallersDuringAFlightShareItHoweverLongItTakes) {
    // Holding the reply keeps the first flight open while the other callers arrive.
    client.holdReplies(kRefresh);
    answer(frame("auth.refresh_token.response", R"({"access_token":"a2","refresh_token":"r2"})"));
    Pending<AuthResult> first(refresher.refresh("Desk", "Agent/1"));
    pumpEvents();
    Pending<AuthResult> second(refresher.refresh("Desk", "Agent/1"));
    // Long past any 30 s patience: a second flight would spend r1 again and get the session revoked.
    clock.advance(40s);
    pumpEvents();
    Pending<AuthResult> third(refresher.refresh("Desk", "Agent/1"));
    EXPECT_EQ(client.count(kRefresh), 1);
    EXPECT_FALSE(first.done() || second.done() || third.done());

    client.release(kRefresh);
    pumpEvents();
    ASSERT_TRUE(first.done() && second.done() && third.done());
    // The second caller gets the same result as the first, although one request was sent for all
    // three.
    EXPECT_EQ(first.value(), second.value());
    EXPECT_EQ(third.value().accessToken, QString("a2"));
    EXPECT_EQ(client.count(kRefresh), 1);
    // The flight must be cleared once it ends, or later callers would be handed its old result.
    EXPECT_FALSE(refresher.isRefreshing());
}

TEST_F(AuthTokenRefresherTest, ARetryNeverSpendsARefreshTokenThatWasReplacedMeanwhile) {
    // Failing with a network error puts the flight into its retry wait, the gap in which the
    // stored token is changed below.
    client.setHandler(kRefresh, [](const FakeWebSocketClient::Request &) -> QJsonObject {
        throw NetworkException("connection reset");
    });
    Pending<AuthResult> pending(refresher.refresh("Desk", "Agent/1"));
    pumpEvents();
    ASSERT_EQ(client.count(kRefresh), 1);
    adapter->values.insert("refresh_token", "r-new");  // a sign-in saved a newer session meanwhile
    // Before the second send the stored token is read again. It is now r-new while the flight
    // began with r1, so the flight stops after one send and leaves the newer session alone.
    const AuthResult result = drive(pending);
    EXPECT_EQ(client.count(kRefresh), 1);
    EXPECT_EQ(result.error, QString("Refresh token was replaced during the refresh"));

    // Signed out meanwhile: nothing to spend, the same stop.
    client.clearRequests();
    Pending<AuthResult> again(refresher.refresh("Desk", "Agent/1"));
    pumpEvents();
    // With no stored token left the retry stops as well, but with the message for a missing token.
    adapter->values.remove("refresh_token");
    EXPECT_EQ(drive(again).error, QString("No refresh token available"));
    EXPECT_EQ(client.count(kRefresh), 1);
}

// The service carried out a refresh whose reply came after the time-out: it has rotated the pair,
// and the refresh token held here is spent. Retrying with it is refused as spent, which ends the
// session; the late reply is the way out.
TEST(AuthTokenRefresherLateReply, ATimedOutRefreshAnsweredLateTakesThatReplyInsteadOfSpendingTheTokenAgain) {
    auto adapter = std::make_shared<InMemoryStorageAdapter>();
    StorageRepositoryImpl storage{adapter};
    ManualClock clock;
    ApiConfig config = loopbackConfig();
    // The client gets the clock too, so that a held request can time out when the test moves the
    // time.
    FakeWebSocketClient client{&clock};
    AuthTokenStore store{storage, clock};
    AuthTokenRefresher refresher{client, store, config, clock};
    client.setConnected(false);
    adapter->values = {{"refresh_token", "r1"}, {"session_id", "s1"}};
    // Together these two settings make the attempt time out for the refresher while its reply
    // stays available for a later release.
    client.heldRequestsTimeOut = true;
    client.holdReplies(kRefresh);
    // The service took the first request that reached it; a later one with the same token is spent.
    client.setHandler(kRefresh, [&client](const FakeWebSocketClient::Request &) {
        // A second send would get INVALID_REFRESH_TOKEN, so the success checked at the end can
        // only come from the late reply to the first.
        if (client.count(kRefresh) == 1)
            return frame("auth.refresh_token.response", R"({"access_token":"a2","refresh_token":"r2","expires_in":900})");
        return frame("auth.refresh_token.error",
                     R"({"error_code":"INVALID_REFRESH_TOKEN","message":"Invalid refresh token"})");
    });

    Pending<AuthResult> pending(refresher.refresh("Desk", "Agent/1"));
    pumpEvents();
    clock.advance(config.requestTimeout);  // the attempt times out
    pumpEvents();
    // The first retry delay is 2 s, so 5 s would have been enough for a second send if the
    // time-out were treated like other transport failures.
    clock.advance(5s);  // past the retry delay: nothing is spent again while the reply may still come
    pumpEvents();
    EXPECT_EQ(client.count(kRefresh), 1);
    client.release(kRefresh);  // the reply arrives, late
    pumpEvents();
    ASSERT_TRUE(pending.done());
    const AuthResult result = pending.value();
    EXPECT_TRUE(result.isSuccess()) << result.error.value_or("").toStdString();
    EXPECT_EQ(result.accessToken, QString("a2"));
    // The late reply is saved just like one in time; otherwise the spent r1 would remain in
    // storage and break the next refresh.
    EXPECT_EQ(adapter->values.value("refresh_token"), "r2");
    EXPECT_EQ(client.count(kRefresh), 1);
}

TEST(AuthTokenRefresherLateReply, ATimedOutRefreshThatNeverAnswersIsRetriedWithTheStoredToken) {
    auto adapter = std::make_shared<InMemoryStorageAdapter>();
    StorageRepositoryImpl storage{adapter};
    ManualClock clock;
    ApiConfig config = loopbackConfig();
    FakeWebSocketClient client{&clock};
    AuthTokenStore store{storage, clock};
    AuthTokenRefresher refresher{client, store, config, clock};
    client.setConnected(false);
    adapter->values = {{"refresh_token", "r1"}, {"session_id", "s1"}};
    client.heldRequestsTimeOut = true;
    client.holdReplies(kRefresh);
    client.setHandler(kRefresh, [](const FakeWebSocketClient::Request &) {
        return frame("auth.refresh_token.response", R"({"access_token":"a2","refresh_token":"r2"})");
    });
    Pending<AuthResult> pending(refresher.refresh("Desk", "Agent/1"));
    pumpEvents();
    // The loop stops at the second send, so the test does not fix how long the refresher waits for
    // a late reply, except that it must give up within 200 s on the clock.
    for (int i = 0; i < 200 && client.count(kRefresh) < 2; ++i) {
        clock.advance(1s);
        pumpEvents();
    }
    ASSERT_EQ(client.count(kRefresh), 2) << "a retry once the late reply could no longer come";
    // No reply has rotated the pair, so r1 is still the stored token and the one to retry with.
    EXPECT_EQ(client.requestsOf(kRefresh).last().payload->value("refresh_token").toString(), "r1");
    // The reply is released before the second attempt can time out, so this flight ends in
    // success.
    client.release(kRefresh);
    pumpEvents();
    ASSERT_TRUE(pending.done());
    EXPECT_TRUE(pending.value().isSuccess());
}

TEST_F(AuthTokenRefresherTest, AStorageFailureWhileSavingEndsTheFlightAtOnce) {
    // The service has answered and rotated the pair by the time this write fails. Another attempt
    // would send the spent r1, so the failure must end the flight after one send.
    adapter->failingWrites = {"refresh_token"};
    answer(frame("auth.refresh_token.response", R"({"access_token":"a2","refresh_token":"r2"})"));
    const AuthResult result = refresh();
    EXPECT_EQ(client.count(kRefresh), 1);
    EXPECT_TRUE(result.error.value_or("").startsWith("Unexpected error during token refresh: "));
}

} // namespace
