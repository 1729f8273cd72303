/*
 * Checks the user repository's requests, its parsing and the exceptions it throws. The fixture
 * joins a fake client to the repository; a test sets the reply for a command, runs the returned
 * task and then inspects the user, the exception or the recorded request. Failures leave this
 * layer as exceptions, so a helper turns them into text that can be compared.
 */
#include "core/exceptions/api_exception.h"
#include "core/logging/api_logger.h"
#include "data/repositories/user_repository_impl.h"

#include "async_helpers.h"
#include "fake_websocket_client.h"

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

struct UserRepositoryTest : ::testing::Test {
    FakeWebSocketClient client;
    ApiLogger logger{LogLevel::error};
    UserRepositoryImpl repository{client, ApiConfig{}, logger};
};

// Kind comes first so that a caller names it while T is deduced from the task. The Kind handler
// must stand before the general one, which would otherwise catch it too. A different exception
// comes back as "wrong kind: ..." and a normal return as "no failure", so a failed comparison
// shows what happened.
template <typename Kind, typename T>
QString userFailureOf(QCoro::Task<T> task) {
    try {
        runTask(std::move(task));
    } catch (const Kind &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QStringLiteral("wrong kind: ") + QString::fromUtf8(e.what());
    }
    return QStringLiteral("no failure");
}

} // namespace

TEST_F(UserRepositoryTest, OwnProfileIsAFrameWithoutPayload) {
    client.replyWith("user.me", QJsonObject{{"user_id", "u1"}, {"username", "ann"}, {"email", "a@x.io"}});
    const User user = runTask(repository.getCurrentUserProfile());
    EXPECT_EQ(user.username, "ann");
    ASSERT_EQ(client.count("user.me"), 1);
    EXPECT_FALSE(client.requestsOf("user.me")[0].payload.has_value());
    EXPECT_EQ(client.requestsOf("user.me")[0].timeout, 45s);
}

TEST_F(UserRepositoryTest, ErrorTextsMapCaseSensitivelyInOrder) {
    struct Case {
        const char *text;
        const char *kind;
    };
    // The second text matches both the authentication and the validation wording, and
    // authentication wins, so that check has to come first. "Invalid user" differs from a matching
    // text by its capital letter alone and falls through to the unknown kind.
    const Case cases[] = {
        {"authentication required", "AuthException"},
        {"invalid token, authentication required", "AuthException"},
        {"name too long", "ValidationException"},
        {"user is invalid", "ValidationException"},
        {"Invalid user", "UnknownApiException"},
        {"Authentication Required", "UnknownApiException"},
    };
    for (const Case &c : cases) {
        client.replyError("user.get", c.text);
        try {
            runTask(repository.getUserPublicProfile("s1", "u2"));
            // Reached when no exception was thrown; without it a call that succeeds would pass
            // unnoticed.
            ADD_FAILURE() << c.text;
        } catch (const ApiException &e) {
            EXPECT_EQ(e.kindName(), c.kind) << c.text;
            if (QString(c.kind) == "AuthException") { EXPECT_EQ(e.message(), "Unauthorized. Please login again."); }
            else EXPECT_EQ(e.message(), c.text);
        }
    }
    EXPECT_EQ(client.requestsOf("user.get")[0].payload, (QJsonObject{{"space_id", "s1"}, {"user_id", "u2"}}));
}

TEST_F(UserRepositoryTest, AbsentPayloadsAndBadShapes) {
    // A handler is used here to build the whole frame, so that the payload key can be left out.
    client.setHandler("user.me", [](const auto &) { return QJsonObject{{"type", "user.me.response"}}; });
    EXPECT_EQ(userFailureOf<UnknownApiException>(repository.getCurrentUserProfile()), "user.me returned null payload");
    client.setHandler("user.get", [](const auto &) { return QJsonObject{{"type", "user.get.response"}}; });
    EXPECT_EQ(userFailureOf<UnknownApiException>(repository.getUserPublicProfile("s", "u")), "user.get returned null payload");
    // The username is a number, so the payload is present but cannot be parsed, and the message
    // gets the prefix.
    client.replyWith("user.me", QJsonObject{{"user_id", "u1"}, {"username", 5}});
    EXPECT_TRUE(userFailureOf<UnknownApiException>(repository.getCurrentUserProfile()).startsWith("Failed to get user profile: "));
    client.setHandler("user.update_profile", [](const auto &) { return QJsonObject{{"type", "x"}}; });
    EXPECT_EQ(userFailureOf<UnknownApiException>(repository.updateProfile({}, "A", "B", "")), "Profile update was not successful");
    // An explicit false and an absent payload end in the same message, so callers see one kind of
    // refused update.
    client.replyWith("user.update_profile", QJsonObject{{"success", false}});
    EXPECT_EQ(userFailureOf<UnknownApiException>(repository.updateProfile({}, "A", "B", "")), "Profile update was not successful");
    // A network failure passes through with its kind and text unchanged, unlike the parsing
    // failure above.
    client.setHandler("user.me", [](const auto &) -> QJsonObject { throw NetworkException("offline"); });
    EXPECT_EQ(userFailureOf<NetworkException>(repository.getCurrentUserProfile()), "offline");
}

TEST_F(UserRepositoryTest, UpdateSendsNamesAndTimezoneAndTheAvatarOnlyWhenGiven) {
    client.replyWith("user.update_profile", QJsonObject{{"success", true}});
    runTask(repository.updateProfile(std::nullopt, "", "Lee", ""));
    runTask(repository.updateProfile(QString("f-9"), "Ann", "Lee", "Europe/Moscow"));
    const auto requests = client.requestsOf("user.update_profile");
    ASSERT_EQ(requests.size(), 2);
    // Comparing the whole object proves that avatar_file_id is absent when no avatar is given.
    // Empty names and an empty timezone are still sent as empty text.
    EXPECT_EQ(requests[0].payload, (QJsonObject{{"first_name", ""}, {"last_name", "Lee"}, {"timezone", ""}}));
    EXPECT_EQ(requests[1].payload->value("avatar_file_id").toString(), "f-9");
}
