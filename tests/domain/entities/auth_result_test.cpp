/*
 * Checks how sign-in and refresh replies become an AuthResult, and how that value prints and
 * compares. The two readers differ: sign-in requires a session id and user data that can be read,
 * while refresh needs neither and returns no user. Both report problems through the result's error
 * text instead of throwing. The tests share no state.
 */
#include "domain/entities/auth_result.h"
#include "support/json_helpers.h"

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

TEST(AuthResultTest, SignInRepliesAreReadFirstMatchWins) {
    struct Case {
        const char *payload;
        bool success;
        std::optional<QString> error;
        std::optional<QString> errorCode;
    };
    // After the good reply, the cases move the first problem along: refusal text, access token,
    // refresh token, session id, user data. An empty error is no refusal, so the third case goes
    // on to complain about the access token.
    const QList<Case> cases{
        {R"({"access_token":"a","refresh_token":"r","session_id":"s","user_id":"u","username":"ann"})", true, {}, {}},
        // A refusal wins even when tokens came along.
        {R"({"error":"Wrong password","error_code":"INVALID_CREDENTIALS","access_token":"a","refresh_token":"r",
             "session_id":"s"})",
         false, QString("Wrong password"), QString("INVALID_CREDENTIALS")},
        {R"({"error":"","access_token":"","refresh_token":"r","session_id":"s"})", false,
         QString("No access token received from server"), {}},
        {R"({"access_token":"a","session_id":"s","error_code":"X"})", false,
         QString("No refresh token received from server"), {}},
        {R"({"access_token":"a","refresh_token":"r"})", false, QString("No session_id received from server"), {}},
        {R"({"access_token":"a","refresh_token":"r","session_id":"s","email_verified":"yes"})", false,
         QString("Failed to parse user data: …"), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.payload);
        const AuthResult r = AuthResult::fromJson(jsonObject(c.payload));
        EXPECT_EQ(r.isSuccess(), c.success);
        // An expected text that ends in the ellipsis character is a prefix: chopped(1) takes that
        // character off, and what follows it in the real message is left open.
        if (c.error && c.error->endsWith(QChar(0x2026)))
            EXPECT_TRUE(r.error.value_or("").startsWith(c.error->chopped(1))) << r.error.value_or("").toStdString();
        else
            EXPECT_EQ(r.error, c.error);
        // Sign-in keeps the code of a refusal but drops it when a token is missing: the case with
        // error_code "X" expects no code.
        EXPECT_EQ(r.errorCode, c.errorCode);
        // The user exists exactly when sign-in succeeded, so a refusal that came with tokens still
        // carries none.
        EXPECT_EQ(r.user.has_value(), c.success);
    }
}

TEST(AuthResultTest, SignInWithoutLifetimeGetsFifteenMinutes) {
    const AuthResult r = AuthResult::fromJson(
        jsonObject(R"({"access_token":"a","refresh_token":"r","session_id":"s","user_id":"u","email_verified":true})"));
    // The reply names no lifetime, so the default applies: 15 * 60 = 900 seconds.
    EXPECT_EQ(r.expiresIn, 900);
    EXPECT_EQ(r.user->userId, "u");
    EXPECT_TRUE(r.user->emailVerified);
}

TEST(AuthResultTest, RefreshRepliesKeepTheErrorCodeAndAnEmptySessionId) {
    // Unlike sign-in, refresh keeps the code next to its own message about the missing token.
    const AuthResult missing = AuthResult::fromRefreshJson(jsonObject(R"({"refresh_token":"r","error_code":"C"})"));
    EXPECT_EQ(missing.error, QString("No access token received from server"));
    EXPECT_EQ(missing.errorCode, QString("C"));

    const AuthResult ok =
        AuthResult::fromRefreshJson(jsonObject(R"({"access_token":"a","refresh_token":"r","session_id":""})"));
    ASSERT_TRUE(ok.isSuccess());
    EXPECT_EQ(ok.sessionId, QString(""));
    EXPECT_FALSE(ok.user.has_value());
    // An absent session id leaves the optional empty, whereas "" above is kept as a value; neither
    // stops a refresh from succeeding.
    EXPECT_FALSE(AuthResult::fromRefreshJson(jsonObject(R"({"access_token":"a","refresh_token":"r"})")).sessionId);
}

TEST(AuthResultTest, TextFormNeverShowsATokenAndEqualityIgnoresTheCode) {
    AuthResult r = AuthResult::refreshSuccess("secret-access", 60, "secret-refresh", QString("s1"));
    const QString text = r.toString();
    // The whole text is compared, so a field added to toString has to be added here; the token
    // shows up only as a boolean.
    EXPECT_EQ(text, "AuthResult(success: true, user: null, hasAccessToken: true, sessionId: s1, error: null)");
    EXPECT_EQ(AuthResult::failure("x", QString("A")), AuthResult::failure("x", QString("B")));
    EXPECT_NE(AuthResult::failure("x"), AuthResult::failure("y"));
    // Success follows from the token and not from the factory used: refreshSuccess with an empty
    // token is no success.
    AuthResult empty = AuthResult::refreshSuccess("", 60, "r", std::nullopt);
    EXPECT_FALSE(empty.isSuccess()) << "success needs a non-empty access token";
}

} // namespace
