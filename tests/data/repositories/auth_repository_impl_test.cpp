/*
 * Runs the auth repository against a fake WebSocket client, an in-memory key store and a clock
 * moved by hand. A test prepares the service's reply or a failure, runs a repository task to its
 * end, and then looks in three places: the requests the client recorded, the values that reached
 * the adapter, and the access token held by the token store. The counters for connecting and
 * disconnecting show which kind of connection was used and whether it was closed again. Client,
 * adapter and store are shared within one test, so later steps build on the session that earlier
 * ones left.
 */
#include "core/config/api_config.h"
#include "core/exceptions/api_exception.h"
#include "core/logging/api_logger.h"
#include "data/repositories/auth_repository_impl.h"
#include "data/repositories/auth_token_store.h"
#include "data/repositories/storage_repository_impl.h"
#include "data/services/auth_token_refresher.h"
#include "support/async_helpers.h"
#include "support/fake_websocket_client.h"
#include "support/in_memory_storage_adapter.h"
#include "support/json_helpers.h"
#include "support/log_capture.h"
#include "support/manual_clock.h"
#include "support/test_config.h"

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// Each member is built from the ones above it: the storage wraps the adapter, the store uses
// storage and clock, the refresher uses the store, and the repository uses them all. Members are
// constructed in the order of declaration, so moving one up would hand an unbuilt object to
// another.
struct AuthRepositoryTest : ::testing::Test {
    std::shared_ptr<InMemoryStorageAdapter> adapter = std::make_shared<InMemoryStorageAdapter>();
    StorageRepositoryImpl storage{adapter};
    ManualClock clock;
    ApiConfig config = loopbackConfig();
    ApiLogger logger;
    FakeWebSocketClient client;
    AuthTokenStore store{storage, clock};
    AuthTokenRefresher refresher{client, store, config, clock};
    AuthRepositoryImpl repo{client, logger, config, store, refresher};
    LogCapture log;

    // Tests start offline, so every connection they count was opened by the repository itself.
    AuthRepositoryTest() { client.setConnected(false); }

    // Passes "mobile" as the device type on purpose; the request is expected to say "desktop" all
    // the same.
    AuthResult login() { return runTask(repo.login("ann@x.io", "secret-pw", "Desk", "mobile", "UA")); }
};

const char *kGoodSignIn = R"({"access_token":"a1","refresh_token":"r1","session_id":"s1","expires_in":600,
                              "user_id":"u1","username":"ann","email":"ann@x.io","email_verified":true})";

TEST_F(AuthRepositoryTest, SignInSavesTheSessionAndClosesTheShortLivedConnection) {
    client.replyWith("auth.login", jsonObject(kGoodSignIn));
    const AuthResult result = login();
    ASSERT_TRUE(result.isSuccess());
    EXPECT_EQ(client.connectForAuthCount, 1);
    EXPECT_EQ(client.disconnectCount, 1);
    EXPECT_EQ(store.getAccessToken(), QString("a1"));
    // Read from the adapter and not through the store, to show what really reached storage.
    EXPECT_EQ(adapter->values.value("refresh_token"), "r1");
    EXPECT_EQ(adapter->values.value("username"), "ann");
    // The whole payload is compared, so an extra field would fail the test as well as a missing
    // one.
    const QJsonObject sent = *client.requestsOf("auth.login").first().payload;
    EXPECT_EQ(sent, jsonObject(R"({"email":"ann@x.io","password":"secret-pw","device_name":"Desk",
                                  "device_type":"desktop","user_agent":"UA"})"));
    // The password goes into the request but must not appear in a log line.
    EXPECT_FALSE(log.joined().contains("secret-pw"));
}

TEST_F(AuthRepositoryTest, ARefusalCarriesTextAndCodeAndSavesNothing) {
    // The reply holds an error next to complete tokens. The error has to win, or a refused user
    // would end up signed in.
    client.replyWith("auth.login", jsonObject(R"({"error":"Account pending deletion","error_code":"ACCOUNT_PENDING_DELETION",
                                                  "access_token":"a1","refresh_token":"r1","session_id":"s1"})"));
    const AuthResult result = login();
    EXPECT_EQ(result.error, QString("Account pending deletion"));
    EXPECT_EQ(result.errorCode, QString("ACCOUNT_PENDING_DELETION"));
    EXPECT_TRUE(adapter->values.isEmpty());
    EXPECT_FALSE(store.getAccessToken().has_value());
    EXPECT_EQ(client.disconnectCount, 1);
}

TEST_F(AuthRepositoryTest, ConnectionFailuresPassOnAfterClosingAndOtherFailuresBecomeResults) {
    client.failConnect = [] { throw NetworkException("Connection refused"); };
    EXPECT_THROW(login(), NetworkException);
    // Closing is expected even though connecting itself failed.
    EXPECT_EQ(client.disconnectCount, 1);

    client.failConnect = nullptr;
    client.setHandler("auth.login", [](const FakeWebSocketClient::Request &) -> QJsonObject {
        throw TimeoutException::request("auth.login", 45s);
    });
    // A timeout reaches the caller as an exception, just as a failed connection does.
    EXPECT_THROW(login(), TimeoutException);

    client.setHandler("auth.login", [](const FakeWebSocketClient::Request &) -> QJsonObject {
        throw ServerException("Internal error", 500);
    });
    // An error reported by the server comes back as a result with its message, so the form can
    // show it without catching anything.
    EXPECT_EQ(login().error, QString("Internal error"));

    // One disconnect for each of the three attempts above: refused, timed out and server error.
    EXPECT_EQ(client.disconnectCount, 3);
}

// A keyring that cannot keep the session: the session the service just opened is ended over its
// own connection, nothing of it stays here, and the user reads why in plain words.
TEST_F(AuthRepositoryTest, AKeyringThatCannotKeepTheSessionEndsItAndSaysSo) {
    struct Case {
        const char *what;
        const char *type;
        const char *failingKey;
        const char *shown;
    };
    const Case cases[] = {
        {"sign-in", "auth.login", "session_id",
         "Не удалось сохранить токены доступа: системное хранилище ключей недоступно или заблокировано"},
        {"registration", "auth.register", "refresh_token",
         "Не удалось сохранить токены доступа: системное хранилище ключей недоступно или заблокировано"},
        {"restore", "account.restore", "refresh_token", "Не удалось сохранить токены доступа после восстановления"},
    };
    for (const Case &c : cases) {
        // Clears the record so that the single logout expected below belongs to this case.
        client.clearRequests();
        client.setConnected(false);
        adapter->values.clear();
        client.replyWith(c.type, jsonObject(kGoodSignIn));
        // The failing key decides how far saving gets. The refresh token is written before the
        // session id, so in the sign-in case it is already stored when the save fails and has to
        // be removed again; in the other two cases the very first write fails.
        adapter->failingWrites = {c.failingKey};
        // With the token reset, finding "a1" below proves that it was set during this case.
        client.setToken(std::nullopt);
        // The counter runs on across the cases, so only its growth is checked.
        const int connects = client.connectCount;
        AuthResult result;
        if (QString(c.type) == "auth.login") result = login();
        else if (QString(c.type) == "auth.register")
            result = runTask(repo.registerUser("ann", "ann@x.io", "secret-pw", "Desk", "desktop", "UA"));
        else result = runTask(repo.restoreAccount("ann@x.io", "secret-pw", "Desk", "desktop", "UA"));
        EXPECT_FALSE(result.isSuccess()) << c.what;
        EXPECT_EQ(result.error, QString(c.shown)) << c.what;
        ASSERT_EQ(client.count("auth.logout"), 1) << c.what;
        EXPECT_EQ(client.requestsOf("auth.logout").first().payload->value("session_id").toString(), "s1") << c.what;
        // This counter doesn't include the short-lived sign-in connection. The one extra connect
        // is the one opened with the new access token to send the logout.
        EXPECT_EQ(client.connectCount, connects + 1) << c.what;
        EXPECT_EQ(client.token(), QString("a1")) << c.what << ": the goodbye goes over the session's own connection";
        EXPECT_FALSE(store.getAccessToken().has_value()) << c.what;
        EXPECT_FALSE(adapter->values.contains("refresh_token")) << c.what;
        EXPECT_FALSE(client.isConnected()) << c.what;
    }
}

// A reply whose fields have the wrong kind shows the form's own failure text; the reader's English
// detail is only logged.
TEST_F(AuthRepositoryTest, AnUnreadableSignInReplyShowsTheFormsOwnText) {
    // The wrong kinds in turn: a number as access token, a text as lifetime, a number as user id
    // and a list as error. The last one shows that even an error which can't be read falls back to
    // the form's own text.
    const char *replies[] = {
        R"({"access_token":5,"refresh_token":"r1","session_id":"s1","user_id":"u1","username":"ann","email":"ann@x.io"})",
        R"({"access_token":"a1","refresh_token":"r1","session_id":"s1","expires_in":"soon","user_id":"u1"})",
        R"({"access_token":"a1","refresh_token":"r1","session_id":"s1","user_id":7,"username":"ann","email":"ann@x.io"})",
        R"({"error":["no"],"access_token":"a1"})",
    };
    for (const char *reply : replies) {
        client.replyWith("auth.login", jsonObject(reply));
        // The same reply goes through all three forms, since each has its own fallback text.
        EXPECT_EQ(login().error, QString("Login failed")) << reply;
        client.replyWith("auth.register", jsonObject(reply));
        EXPECT_EQ(runTask(repo.registerUser("ann", "ann@x.io", "secret-pw", "Desk", "desktop", "UA")).error,
                  QString("Registration failed"))
            << reply;
        client.replyWith("account.restore", jsonObject(reply));
        EXPECT_EQ(runTask(repo.restoreAccount("ann@x.io", "secret-pw", "Desk", "desktop", "UA")).error,
                  QString("Account restore failed"))
            << reply;
        EXPECT_FALSE(store.getAccessToken().has_value()) << reply;
    }
    EXPECT_TRUE(log.joined().contains("AuthRepository: Login failed: ")) << "the detail is logged";
}

TEST_F(AuthRepositoryTest, PasswordRecoveryErrorsAndAnswers) {
    struct Case {
        const char *reply;  // payload, or nullptr for a reply without one
        // No value here means that the call must throw, and failureKind then names the exception.
        std::optional<bool> answer;
        QString failureKind;
    };
    const QList<Case> cases{
        {R"({"success":true})", true, {}},
        {R"({})", false, {}},
        {nullptr, false, {}},
        {R"({"error":"Too Many requests, wait"})", {}, "RateLimitException"},
        {R"({"error":"unknown pin"})", {}, "UnknownApiException"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reply ? c.reply : "no payload");
        // A missing payload is a reply without that key, which is a different case from an empty
        // payload object; both must give false.
        const QJsonObject reply = c.reply ? QJsonObject{{"type", "auth.reset_password.response"}, {"payload", jsonObject(c.reply)}}
                                          : QJsonObject{{"type", "auth.reset_password.response"}};
        client.setHandler("auth.reset_password", [reply](const FakeWebSocketClient::Request &) { return reply; });
        const int closedBefore = client.disconnectAuthCount;
        try {
            const bool answer = runTask(repo.resetPassword("ann@x.io", "1234", "new-password"));
            // If the call returns where a failure was expected, the empty expectation differs from
            // any bool and the check fails. In the other direction, an unexpected exception fails
            // against the empty failureKind.
            EXPECT_EQ(std::optional<bool>(answer), c.answer);
        } catch (const ApiException &e) {
            // The error text picks the kind. "Too Many requests, wait" is recognised despite its
            // mixed case, and a text that fits no known kind becomes UnknownApiException.
            EXPECT_EQ(e.kindName(), c.failureKind);
        }
        // Stands after the try block so that it covers answers and failures alike.
        EXPECT_EQ(client.disconnectAuthCount, closedBefore + 1);
    }
}

TEST_F(AuthRepositoryTest, SessionRequestsNeedAConnectionOrAnAccessToken) {
    client.replyWith("auth.verify_email", jsonObject(R"({"success":true})"));
    // With neither a connection nor an access token the call gives false without sending anything,
    // even though a good reply is waiting.
    EXPECT_FALSE(runTask(repo.verifyEmail("u1", "1234")));
    EXPECT_EQ(client.count("auth.verify_email"), 0);

    client.replyWith("auth.login", jsonObject(kGoodSignIn));
    login();
    // The sign-in stored the address as verified; setting it back makes the change by verifyEmail
    // visible.
    adapter->values.insert("email_verified", "false");
    EXPECT_TRUE(runTask(repo.verifyEmail("u1", "1234")));
    // The sign-in closed its own connection, so this single connect comes from verifyEmail.
    EXPECT_EQ(client.connectCount, 1) << "connected with the in-memory token";
    EXPECT_EQ(adapter->values.value("email_verified"), "true");
    EXPECT_TRUE(client.isConnected()) << "left open";

    client.replyWith("auth.update_email", jsonObject(R"({"success":true})"));
    try {
        runTask(repo.updateEmail("u1", "new@x.io"));
        // Without this line the test would pass if nothing was thrown at all.
        ADD_FAILURE() << "a reply without the address must fail";
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "Invalid response from server");
    }
    client.replyWith("auth.update_email", jsonObject(R"({"email":"new@x.io"})"));
    EXPECT_EQ(runTask(repo.updateEmail("u1", "new@x.io")), "new@x.io");
    // A new address hasn't been confirmed yet, so the "true" stored above must be taken back.
    EXPECT_EQ(adapter->values.value("email_verified"), "false");

    client.replyError("auth.resend_verification", "quota");
    // An error reply to a resend is reported as false and not thrown.
    EXPECT_FALSE(runTask(repo.resendVerification("u1")));
}

TEST_F(AuthRepositoryTest, SignOutTellsTheServiceOverTheOpenConnectionAndClearsTheSession) {
    client.replyWith("auth.login", jsonObject(kGoodSignIn));
    login();
    // The sign-in left the client disconnected, so the open connection has to be set up by hand.
    client.setConnected(true);
    // Both counters are added up, so a new connection of either kind would show.
    const int connectsBefore = client.connectCount + client.connectForAuthCount;
    runTask(repo.logout());
    EXPECT_EQ(client.requestsOf("auth.logout").first().payload, jsonObject(R"({"session_id":"s1"})"));
    EXPECT_EQ(client.connectCount + client.connectForAuthCount, connectsBefore);
    EXPECT_FALSE(client.isConnected());
    EXPECT_TRUE(adapter->values.isEmpty());
    EXPECT_FALSE(store.getAccessToken().has_value());
}

TEST_F(AuthRepositoryTest, SignOutEndsTheLocalSessionWhateverTheServiceDoes) {
    client.replyWith("auth.login", jsonObject(kGoodSignIn));
    login();
    // There is no open connection at this point, so the sign-out must make one, and that fails.
    // The local session has to go regardless.
    client.failConnect = [] { throw NetworkException("offline"); };
    EXPECT_NO_THROW(runTask(repo.logout()));
    EXPECT_TRUE(adapter->values.isEmpty());

    // Without a session id nothing is sent, and the rest still happens.
    client.clearRequests();
    // The first sign-out emptied the storage, so this refresh token stands there without a session
    // id.
    adapter->values.insert("refresh_token", "left");
    runTask(repo.logout());
    EXPECT_EQ(client.count("auth.logout"), 0);
    EXPECT_FALSE(adapter->values.contains("refresh_token"));

    // A store that cannot forget the refresh token fails the sign-out instead of pretending.
    adapter->values.insert("refresh_token", "stuck");
    adapter->failingRemoves = {"refresh_token"};
    // A failed connection is swallowed, but a failed removal isn't: the user would otherwise
    // believe to be signed out while the token is still stored.
    EXPECT_THROW(runTask(repo.logout()), KeychainException);
}

} // namespace
