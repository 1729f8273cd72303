/*
 * Drives two space use cases against a fake WebSocket client and checks what comes back as a
 * result. Each test registers a reply for a command name, runs the use case to its end with
 * runTask, then looks at the value or error and at the requests the client recorded. Failures are
 * expected as failed results carrying a kind and a message, not as exceptions reaching the test.
 * The replies and the request record live in the client, so steps within one test build on each
 * other and a new reply must be set before the call it serves.
 */
#include "core/config/api_config.h"
#include "core/exceptions/api_exception.h"
#include "core/logging/api_logger.h"
#include "data/repositories/space_activity_repository_impl.h"
#include "data/repositories/user_space_tags_repository_impl.h"
#include "domain/use_cases/spaces/get_user_space_tags_use_case.h"
#include "domain/use_cases/spaces/load_space_activity_use_case.h"

#include "async_helpers.h"
#include "fake_websocket_client.h"
#include "json_helpers.h"

#include <gtest/gtest.h>

using namespace vintorra;
using vintorra::testing::FakeWebSocketClient;
using vintorra::testing::jsonObject;
using vintorra::testing::runTask;

TEST(UserSpaceTagsRequest, SendsBothIdsAndClassifiesErrors) {
    FakeWebSocketClient client;
    ApiLogger logger;
    UserSpaceTagsRepositoryImpl repo(client, ApiConfig{}, logger);
    GetUserSpaceTagsUseCase useCase(repo);

    client.replyWith("user.space_tags", jsonObject(R"({"effective_permissions": ["voice:moderate"], "user_id": "u1"})"));
    const auto ok = runTask(useCase.execute("s1", "u1"));
    ASSERT_TRUE(ok.isSuccess());
    EXPECT_EQ(ok.value().effectivePermissions, QStringList{"voice:moderate"});
    EXPECT_EQ(client.requestsOf("user.space_tags").first().payload, jsonObject(R"({"space_id": "s1", "user_id": "u1"})"));

    struct Case {
        const char *error;
        const char *kind;
        const char *message;
    };
    // The kind is picked from the words in the error text. An authentication error gets a fixed
    // sign-in message, so "for this call" is dropped, while the other kinds keep the service's own
    // text.
    const Case cases[] = {
        {"authentication required for this call", "AuthException", "Unauthorized. Please login again."},
        {"name too long", "ValidationException", "name too long"},
        {"invalid space", "ValidationException", "invalid space"},
        {"no such user", "UnknownApiException", "no such user"},
    };
    for (const auto &c : cases) {
        client.replyError("user.space_tags", c.error);
        const auto result = runTask(useCase.execute("s1", "u1"));
        ASSERT_TRUE(result.isFailure()) << c.error;
        EXPECT_EQ(result.error().kindName(), c.kind) << c.error;
        EXPECT_EQ(result.error().message(), c.message) << c.error;
    }

    // This frame has a type but no payload key at all, which is reported differently from a
    // payload that is there but has the wrong shape.
    client.setHandler("user.space_tags", [](const auto &) { return QJsonObject{{"type", "user.space_tags.response"}}; });
    EXPECT_EQ(runTask(useCase.execute("s1", "u1")).errorMessage(), "user.space_tags returned null payload");
    // A number where the user id should be text fails the parsing, and the cause follows the fixed
    // prefix.
    client.replyWith("user.space_tags", jsonObject(R"({"user_id": 3})"));
    EXPECT_TRUE(runTask(useCase.execute("s1", "u1")).errorMessage().startsWith("Failed to get user space tags: "));

    // Starting from an empty record, the zero count below proves that an empty id is refused
    // before anything is sent.
    client.clearRequests();
    EXPECT_EQ(runTask(useCase.execute("", "u1")).errorMessage(), "space_id is required");
    EXPECT_EQ(runTask(useCase.execute("s1", "")).errorMessage(), "user_id is required");
    EXPECT_EQ(client.requests().size(), 0);
}

TEST(SpaceActivityRequest, ReadsSummariesAndWrapsItsFailures) {
    FakeWebSocketClient client;
    ApiLogger logger;
    SpaceActivityRepositoryImpl repo(client, ApiConfig{}, logger);
    LoadSpaceActivityUseCase useCase(repo);

    // The 7 is not an object and is skipped without failing the list, so three entries give two
    // summaries. Space "a" still counts although it has no unread_count, and "b" stays first as
    // the service sent it.
    client.replyWith("space.activity_summary",
                     jsonObject(R"({"spaces": [{"space_id": "b", "unread_count": 3}, 7, {"space_id": "a"}]})"));
    const auto ok = runTask(useCase.execute());
    ASSERT_TRUE(ok.isSuccess());
    ASSERT_EQ(ok.value().size(), 2);
    EXPECT_EQ(ok.value()[0].unreadCount, 3);
    EXPECT_FALSE(client.requestsOf("space.activity_summary").first().payload.has_value());

    // A payload without a "spaces" list reads as no activity, not as a failure.
    client.replyWith("space.activity_summary", QJsonObject{});
    EXPECT_TRUE(runTask(useCase.execute()).value().isEmpty());

    client.replyError("space.activity_summary", "backend down");
    const auto failed = runTask(useCase.execute());
    ASSERT_TRUE(failed.isFailure());
    EXPECT_EQ(failed.error().kindName(), "UnknownApiException");
    EXPECT_EQ(failed.errorMessage(), "Unexpected error loading space activity: backend down");

    // A lost connection keeps its own kind instead of being wrapped as an unexpected error like
    // the one above.
    client.setConnected(false);
    EXPECT_EQ(runTask(useCase.execute()).error().kindName(), "NetworkException");
}
