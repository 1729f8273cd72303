// Accounts on the devservice through the real WebSocket client: registration with the mailed PIN,
// sign-in, token rotation and the access checks of the session connection.
#include "devservice_test_fixture.h"

#include "password_hasher.h"

#include <QJsonArray>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// registerAnna() and signIn() share these two values, so an account made by the first can be
// opened by the second. lastPin() is asked for the mailed PIN under the same address.
const QString kAuthEmail = QStringLiteral("anna@example.org");
const QString kAuthPassword = QStringLiteral("correct horse");

// The three request helpers return the reply's payload as it came. A refusal is therefore not an
// exception but an object with "error" or "error_code" in it and no "access_token", and it is up
// to the test to check. The tests send authRequest() while their client holds no session
// connection; a session that has to stay open meanwhile gets a client of its own.
struct DevServiceAuthTest : DevServiceFixture {
    // Initialised after the fixture base is built, which newClient() needs as a member of it, and
    // destroyed before the base goes.
    std::unique_ptr<WebSocketClientImpl> client = newClient();

    // Works once per test: the address and name are taken afterwards, and a second call would
    // bring back a refusal.
    QJsonObject registerAnna() {
        return payloadOf(authRequest(*client, "auth.register",
                                     {{"username", "anna"}, {"email", kAuthEmail}, {"password", kAuthPassword},
                                      {"device_name", "laptop"}, {"device_type", "desktop"}, {"user_agent", "test"}}));
    }
    // A successful sign-in opens a further session with its own session_id and leaves earlier ones
    // alive. The device name is what the session list later shows.
    QJsonObject signIn(const QString &password = kAuthPassword, const QString &device = QStringLiteral("laptop")) {
        return payloadOf(authRequest(*client, "auth.login",
                                     {{"email", kAuthEmail}, {"password", password}, {"device_name", device},
                                      {"device_type", "desktop"}, {"user_agent", "test"}}));
    }
    // The token and the session id must belong together. On success the reply carries new tokens
    // for the same session, so the caller has to go on with those, not with the ones passed in.
    QJsonObject refresh(const QString &refreshToken, const QString &sessionId) {
        return payloadOf(authRequest(*client, "auth.refresh_token",
                                     {{"refresh_token", refreshToken}, {"session_id", sessionId},
                                      {"device_name", "laptop"}, {"device_type", "desktop"}, {"user_agent", "test"}}));
    }
    // A refused token may show up as an exception from the connect task or as a client that is not
    // connected afterwards; both become false. On success the connection stays open, and closing
    // it is left to the caller.
    bool connects(WebSocketClientImpl &c, const QString &token) {
        try {
            runTask(c.connect(config.wsUrl, token));
            return c.isConnected();
        } catch (const std::exception &) {
            return false;
        }
    }
};

TEST_F(DevServiceAuthTest, RegistrationMailsAPinThatVerifiesTheAddressOnTheSession) {
    const QJsonObject registered = registerAnna();
    ASSERT_FALSE(registered.value("access_token").toString().isEmpty());
    EXPECT_FALSE(registered.value("refresh_token").toString().isEmpty());
    EXPECT_FALSE(registered.value("session_id").toString().isEmpty());
    // The lifetime is in seconds. SessionConnectionNeedsALiveUnexpiredToken walks the clock to
    // both sides of this 900.
    EXPECT_EQ(registered.value("expires_in").toInt(), 900);
    EXPECT_EQ(registered.value("username").toString(), "anna");
    EXPECT_FALSE(registered.value("email_verified").toBool());
    const QString pin = lastPin(kAuthEmail);
    // The PIN is handled as text, so leading zeros count towards the four characters.
    ASSERT_EQ(pin.size(), 4);

    // auth.verify_email is answered on a session connection only, so the still unverified account
    // has to connect with its token first.
    ASSERT_TRUE(connects(*client, registered.value("access_token").toString()));
    const QString userId = registered.value("user_id").toString();
    // Picks a PIN sure to differ from the mailed one: "4821" gives "0000", and "0000" itself gives
    // "1111".
    const QString wrong = pin == "0000" ? "1111" : "0000";
    // One wrong try must not use up the PIN, since the right one is accepted straight after.
    EXPECT_TRUE(payloadOf(request(*client, "auth.verify_email", QJsonObject{{"user_id", userId}, {"pin_code", wrong}}))
                    .value("error").toString().contains("Invalid or expired"));
    EXPECT_TRUE(payloadOf(request(*client, "auth.verify_email", QJsonObject{{"user_id", userId}, {"pin_code", pin}}))
                    .value("success").toBool());
    // The PIN is used up.
    EXPECT_FALSE(payloadOf(request(*client, "auth.verify_email", QJsonObject{{"user_id", userId}, {"pin_code", pin}}))
                     .value("success").toBool());
    // The session connection is closed before signIn() sends its request through the same client.
    client->disconnect();

    const QJsonObject again = signIn();
    EXPECT_TRUE(again.value("email_verified").toBool());
    EXPECT_NE(again.value("session_id").toString(), registered.value("session_id").toString());
}

TEST_F(DevServiceAuthTest, ResentPinReplacesTheFirstAndAnExpiredPinIsRefused) {
    const QJsonObject registered = registerAnna();
    const QString first = lastPin(kAuthEmail);
    ASSERT_TRUE(connects(*client, registered.value("access_token").toString()));
    const QString userId = registered.value("user_id").toString();
    EXPECT_TRUE(payloadOf(request(*client, "auth.resend_verification", QJsonObject{{"user_id", userId}})).value("success").toBool());
    // Has to be read after the resend: lastPin() gives the latest PIN for the address, and the
    // first one was saved above for comparison.
    const QString second = lastPin(kAuthEmail);
    // Both PINs can happen to be equal. The first would then be valid and sending it would spend
    // it, so the check is skipped in that case.
    if (first != second) {
        EXPECT_FALSE(payloadOf(request(*client, "auth.verify_email", QJsonObject{{"user_id", userId}, {"pin_code", first}}))
                         .value("success").toBool());
    }

    // The 16 minutes (960 s) also outlast the 900 s access token, yet the connection opened before
    // still answers. The refusal below is thus about the PIN, not about the session.
    clock.advance(std::chrono::minutes(16));
    EXPECT_TRUE(payloadOf(request(*client, "auth.verify_email", QJsonObject{{"user_id", userId}, {"pin_code", second}}))
                    .value("error").toString().contains("Invalid or expired"));
}

TEST_F(DevServiceAuthTest, SignInRefusesWrongPasswordAndUnknownAddressAlike) {
    registerAnna();
    const QJsonObject wrong = signIn(QStringLiteral("not the password"));
    EXPECT_EQ(wrong.value("error").toString(), "Invalid email or password");
    EXPECT_EQ(wrong.value("error_code").toString(), "INVALID_CREDENTIALS");
    EXPECT_FALSE(wrong.contains("access_token"));
    // The password here is one that fits Anna's account, so the address alone is what makes the
    // sign-in fail.
    const QJsonObject unknown = payloadOf(authRequest(*client, "auth.login", {{"email", "nobody@example.org"}, {"password", kAuthPassword}}));
    // Comparing whole payloads catches any field or wording that would tell a caller whether an
    // address is registered.
    EXPECT_EQ(unknown, wrong);
}

TEST_F(DevServiceAuthTest, RegistrationRefusesWhatTheFormsRefuseAndTakenAddresses) {
    registerAnna();
    const struct {
        const char *username;
        const char *email;
        const char *password;
        const char *error;
    } cases[] = {
        {"an", "x@example.org", "password1", "Username must be at least 3 characters"},
        {"has-hyphen", "x@example.org", "password1", "Username can only contain letters, numbers, and underscore"},
        {"bob", "bob@example", "password1", "Invalid email format"},
        {"bob", "bob@example.org", "short", "Password must be at least 8 characters"},
        {"bob", "ANNA@example.org", "password1", "Email already registered"},
        {"ANNA", "bob@example.org", "password1", "Username already taken"},
    };
    for (const auto &c : cases) {
        const QJsonObject reply = payloadOf(authRequest(
            *client, "auth.register", {{"username", c.username}, {"email", c.email}, {"password", c.password}}));
        EXPECT_EQ(reply.value("error").toString(), c.error) << c.username << " " << c.email;
        EXPECT_FALSE(reply.contains("access_token"));
    }
}

TEST_F(DevServiceAuthTest, RefreshRotatesAndTheSpentTokenIsRefused) {
    const QJsonObject first = registerAnna();
    const QString sessionId = first.value("session_id").toString();

    const QJsonObject second = refresh(first.value("refresh_token").toString(), sessionId);
    ASSERT_FALSE(second.value("access_token").toString().isEmpty());
    EXPECT_NE(second.value("refresh_token").toString(), first.value("refresh_token").toString());
    EXPECT_EQ(second.value("session_id").toString(), sessionId);

    // The spent token is refused, but the session survives the replay: the token that replaced it
    // still works further down.
    const QJsonObject replayed = refresh(first.value("refresh_token").toString(), sessionId);
    EXPECT_EQ(replayed.value("error_code").toString(), "INVALID_REFRESH_TOKEN");
    EXPECT_FALSE(replayed.contains("access_token"));

    // A token presented with another session's id is refused too, and is not spent by that.
    const QJsonObject foreign = refresh(second.value("refresh_token").toString(), QStringLiteral("another-session"));
    EXPECT_EQ(foreign.value("error_code").toString(), "INVALID_REFRESH_TOKEN");
    // This refresh succeeds only if neither refusal above ended the session or used up its current
    // token.
    EXPECT_FALSE(refresh(second.value("refresh_token").toString(), sessionId).value("access_token").toString().isEmpty());

    // The rotated-away access token no longer opens a session connection.
    auto other = newClient();
    // The clock has not moved since registration, so the token is refused because of the rotation
    // and not because of its age.
    EXPECT_FALSE(connects(*other, first.value("access_token").toString()));
}

TEST_F(DevServiceAuthTest, SessionConnectionNeedsALiveUnexpiredToken) {
    const QJsonObject session = registerAnna();
    auto garbage = newClient();
    EXPECT_FALSE(connects(*garbage, QStringLiteral("not-a-token")));

    // One second of the 900 is left, so the token must still open a connection.
    clock.advance(std::chrono::seconds(899));
    ASSERT_TRUE(connects(*client, session.value("access_token").toString()));
    client->disconnect();
    // 899 + 2 = 901 seconds, just past the end of the token's life.
    clock.advance(std::chrono::seconds(2));
    auto late = newClient();
    EXPECT_FALSE(connects(*late, session.value("access_token").toString()));
}

TEST_F(DevServiceAuthTest, SessionRequestsOnTheAuthConnectionAreRefused) {
    const QJsonObject session = registerAnna();
    // The user id and the PIN are both right, which leaves the kind of connection as the reason
    // for the refusal.
    const QJsonObject reply = payloadOf(authRequest(
        *client, "auth.verify_email", {{"user_id", session.value("user_id")}, {"pin_code", lastPin(kAuthEmail)}}));
    EXPECT_EQ(reply.value("error").toString(), "authentication required");
}

TEST_F(DevServiceAuthTest, SignOutEndsTheSessionAndItsRefreshToken) {
    const QJsonObject session = registerAnna();
    ASSERT_TRUE(connects(*client, session.value("access_token").toString()));
    // The reply is not looked at; the closed connection and the refused tokens below show the
    // outcome.
    request(*client, "auth.logout", QJsonObject{{"session_id", session.value("session_id")}});
    // The test does not disconnect by itself, so the end must come from the sign-out. It arrives
    // through the event loop and has to be awaited, also because refresh() uses the same client
    // next.
    ASSERT_TRUE(spinUntil([&] { return !client->isConnected(); }));

    // The code differs from the INVALID_REFRESH_TOKEN of a spent token: this one was current, but
    // its session is over.
    EXPECT_EQ(refresh(session.value("refresh_token").toString(), session.value("session_id").toString())
                  .value("error_code").toString(),
              "SESSION_REVOKED");
    auto again = newClient();
    EXPECT_FALSE(connects(*again, session.value("access_token").toString()));
}

TEST_F(DevServiceAuthTest, SignOutWithoutTheSessionsTokenEndsNothing) {
    const QJsonObject session = registerAnna();
    // Knowing a session's id is not enough to end it; the request would have to come over a
    // connection opened with that session's token.
    const QJsonObject reply = payloadOf(authRequest(*client, "auth.logout", {{"session_id", session.value("session_id")}}));
    EXPECT_EQ(reply.value("error").toString(), "authentication required");
    EXPECT_FALSE(refresh(session.value("refresh_token").toString(), session.value("session_id").toString())
                     .value("access_token").toString().isEmpty());
}

TEST_F(DevServiceAuthTest, PasswordRecoveryWithTheMailedPin) {
    const QJsonObject registered = registerAnna();
    // A second client holds the session open, so that the test can see it being closed while the
    // recovery requests go through the first.
    auto device = newClient();
    ASSERT_TRUE(connects(*device, registered.value("access_token").toString()));
    const QJsonObject asked = payloadOf(authRequest(*client, "auth.forgot_password", {{"email", kAuthEmail}}));
    EXPECT_TRUE(asked.value("success").toBool());
    // Registration mailed a PIN to this address too; reading after the request gives the one for
    // recovery.
    const QString pin = lastPin(kAuthEmail);
    // An unknown address gets the same answer and no mail.
    const qsizetype lines = console.size();
    EXPECT_EQ(payloadOf(authRequest(*client, "auth.forgot_password", {{"email", "nobody@example.org"}})), asked);
    // Output on the console stands for mail here, so an unchanged size means that nothing was
    // sent.
    EXPECT_EQ(console.size(), lines);

    const QString wrong = pin == "0000" ? "1111" : "0000";
    EXPECT_TRUE(payloadOf(authRequest(*client, "auth.reset_password",
                                      {{"email", kAuthEmail}, {"pin_code", wrong}, {"new_password", "new password"}}))
                    .value("error").toString().contains("Invalid or expired"));
    EXPECT_TRUE(device->isConnected());  // a wrong PIN ends nothing
    EXPECT_TRUE(payloadOf(authRequest(*client, "auth.reset_password",
                                      {{"email", kAuthEmail}, {"pin_code", pin}, {"new_password", "new password"}}))
                    .value("success").toBool());
    // The sessions the old password opened end with it: connection and refresh token alike.
    EXPECT_TRUE(spinUntil([&] { return !device->isConnected(); }));
    EXPECT_EQ(refresh(registered.value("refresh_token").toString(), registered.value("session_id").toString())
                  .value("error_code").toString(),
              "SESSION_REVOKED");
    EXPECT_EQ(signIn().value("error_code").toString(), "INVALID_CREDENTIALS");
    EXPECT_FALSE(signIn(QStringLiteral("new password")).value("access_token").toString().isEmpty());
}

TEST_F(DevServiceAuthTest, SessionListPutsTheMostRecentlyUsedFirst) {
    // Last uses in minutes: phone 1, tablet 2, laptop 3 after its connect, which gives laptop,
    // tablet, phone. Ordering by sign-in time would give tablet, phone, laptop instead. The
    // laptop's token is 180 s old by then and still valid.
    const QJsonObject laptop = registerAnna();
    clock.advance(std::chrono::minutes(1));
    const QJsonObject phone = signIn(kAuthPassword, QStringLiteral("phone"));
    clock.advance(std::chrono::minutes(1));
    const QJsonObject tablet = signIn(kAuthPassword, QStringLiteral("tablet"));
    clock.advance(std::chrono::minutes(1));
    // The laptop, the oldest sign-in, is the one in use now.
    ASSERT_TRUE(connects(*client, laptop.value("access_token").toString()));
    const QJsonArray sessions = payloadOf(request(*client, "auth.sessions.list")).value("sessions").toArray();
    QStringList order;
    for (const QJsonValue &s : sessions) order.append(s.toObject().value("device_name").toString());
    EXPECT_EQ(order, (QStringList{"laptop", "tablet", "phone"}));
    // The list is requested over the laptop's connection, which makes that session the current
    // one.
    EXPECT_TRUE(sessions.first().toObject().value("is_current").toBool());
}

TEST_F(DevServiceAuthTest, PinTriesRunOut) {
    registerAnna();
    authRequest(*client, "auth.forgot_password", {{"email", kAuthEmail}});
    const QString pin = lastPin(kAuthEmail);
    const QString wrong = pin == "0000" ? "1111" : "0000";
    // These five tries use up the allowance; their replies are not needed.
    for (int i = 0; i < 5; ++i)
        authRequest(*client, "auth.reset_password", {{"email", kAuthEmail}, {"pin_code", wrong}, {"new_password", "new password"}});
    // The sixth try has the right PIN and is still refused, with an error other than the one for a
    // wrong PIN, so the count is checked even when the PIN matches.
    EXPECT_EQ(payloadOf(authRequest(*client, "auth.reset_password",
                                    {{"email", kAuthEmail}, {"pin_code", pin}, {"new_password", "new password"}}))
                  .value("error").toString(),
              "Too many attempts");
}

TEST(DevServicePasswords, StoredFormHoldsNoClearTextAndVerifiesOnlyTheRightPassword) {
    const QString stored = devservice::PasswordHasher::hash(QStringLiteral("s3cret-pass"));
    EXPECT_FALSE(stored.contains("s3cret-pass"));
    EXPECT_NE(stored, devservice::PasswordHasher::hash(QStringLiteral("s3cret-pass")));  // salted
    // Two hashes of one password differ, so verify() has to work from what the stored text holds
    // and cannot just hash again and compare with a fresh result.
    EXPECT_TRUE(devservice::PasswordHasher::verify(QStringLiteral("s3cret-pass"), stored));
    // One character short, which would pass if only a prefix were compared.
    EXPECT_FALSE(devservice::PasswordHasher::verify(QStringLiteral("s3cret-pas"), stored));
    // A stored text that cannot be read counts as a failed check and does not throw.
    EXPECT_FALSE(devservice::PasswordHasher::verify(QStringLiteral("s3cret-pass"), QStringLiteral("garbage")));
}

} // namespace
