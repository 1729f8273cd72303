// "integration.commands.list": what it sends, how the reply is read, how failures keep their kind,
// and the use case's wrapping.
#include "core/config/api_config.h"
#include "core/exceptions/api_exception.h"
#include "core/logging/api_logger.h"
#include "data/repositories/integration_bot_repository_impl.h"
#include "domain/use_cases/integration/load_commands_use_case.h"

#include "async_helpers.h"
#include "fake_websocket_client.h"
#include "integration_repository_stubs.h"
#include "json_helpers.h"

#include <gtest/gtest.h>

using namespace vintorra;
using vintorra::testing::FakeWebSocketClient;
using vintorra::testing::jsonObject;
using vintorra::testing::runTask;
using namespace std::chrono_literals;

namespace {

// Runs the command-loading use case through the real repository over a fake client, checking the
// request that goes out, the commands read from the reply and the failure made from a bad one.
// Each test scripts the reply first, then runs the use case and inspects the result. One test
// swaps the repository for a throwing one, to reach the wrapping that the use case does itself.
struct CommandListRequests : ::testing::Test {
    FakeWebSocketClient client;
    ApiLogger logger;
    ApiConfig config;
    IntegrationBotRepositoryImpl repo{client, config, logger};
    LoadCommandsUseCase load{repo};
};

TEST_F(CommandListRequests, SendsTheSpaceAndConversationAndReadsTheCommandsInOrder) {
    // Each command leaves out a different key: the first has no usage hint and the second no
    // is_builtin, which must then read as false.
    client.replyWith("integration.commands.list", jsonObject(R"({"commands": [
        {"trigger": "/poll", "description": "Опрос", "is_builtin": true},
        {"trigger": "/deploy", "description": "Выкатить", "usage_hint": "<env>"}]})"));
    const auto result = runTask(load.execute("s1", "c1"));
    ASSERT_TRUE(result.isSuccess()) << result.errorMessage().toStdString();
    ASSERT_EQ(result.value().size(), 2);
    EXPECT_EQ(result.value().at(0).trigger, "/poll");
    EXPECT_TRUE(result.value().at(0).isBuiltin);
    EXPECT_EQ(result.value().at(1).usageHint, QStringLiteral("<env>"));
    EXPECT_FALSE(result.value().at(1).isBuiltin);

    // Exactly one request is expected, which also makes the calls to first() below valid.
    ASSERT_EQ(client.requests().size(), 1);
    EXPECT_EQ(client.requests().first().type, "integration.commands.list");
    EXPECT_EQ(client.requests().first().payload, jsonObject(R"({"space_id": "s1", "conversation_id": "c1"})"));
    // The time limit must come from the config, not from a value fixed in the repository.
    EXPECT_EQ(client.requests().first().timeout, config.requestTimeout);

    // Replaces the reply scripted above for the same request type.
    client.replyWith("integration.commands.list", jsonObject(R"({"error": "   "})"));
    const auto none = runTask(load.execute("s1", "c1"));
    ASSERT_TRUE(none.isSuccess()) << "no commands key and a blank error: an empty list";
    EXPECT_TRUE(none.value().isEmpty());
}

// Covers errors reported by the service, replies without usable content and exceptions from the
// transport. Each must reach the caller with its own kind.
TEST_F(CommandListRequests, FailuresKeepTheirKindAndText) {
    struct Case {
        const char *name;
        std::function<void()> script;
        const char *kind;
        // Left empty when only the kind is to be checked, as in the time-out case.
        QString message;
    };
    // A missing payload key and an explicit null are scripted separately, and both must give the
    // same "Empty payload" failure.
    const auto noPayload = [](const FakeWebSocketClient::Request &) { return jsonObject(R"({"type": "integration.commands.list.response"})"); };
    const auto nullPayload = [](const FakeWebSocketClient::Request &) { return jsonObject(R"({"payload": null})"); };
    const std::vector<Case> cases = {
        {"payload error", [&] { client.replyError("integration.commands.list", " not a member "); }, "UnknownApiException",
         "not a member"},
        {"no payload", [&] { client.setHandler("integration.commands.list", noPayload); }, "UnknownApiException",
         "Empty payload from integration.commands.list"},
        {"null payload", [&] { client.setHandler("integration.commands.list", nullPayload); }, "UnknownApiException",
         "Empty payload from integration.commands.list"},
        {"transport time-out",
         [&] {
             // The return type is written out because a body that only throws would be deduced as
             // void.
             client.setHandler("integration.commands.list", [](const auto &) -> QJsonObject {
                 throw TimeoutException::request("integration.commands.list", 45s);
             });
         },
         "TimeoutException", ""},
        {"an element that is not an object",
         [&] { client.replyWith("integration.commands.list", jsonObject(R"({"commands": [{"trigger": "/a"}, "junk"]})")); },
         "ServerException", "Не удалось прочитать ответ сервиса (integration.commands.list)"},
        {"a key of another type",
         [&] { client.replyWith("integration.commands.list", jsonObject(R"({"commands": [{"trigger": "/a", "is_builtin": "yes"}]})")); },
         "ServerException", "Не удалось прочитать ответ сервиса (integration.commands.list)"},
        {"commands not a list",
         [&] { client.replyWith("integration.commands.list", jsonObject(R"({"commands": {"trigger": "/a"}})")); },
         "ServerException", "Не удалось прочитать ответ сервиса (integration.commands.list)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Must run right before the load: the cases all script the same request type, and each
        // replaces the one before.
        c.script();
        const auto result = runTask(load.execute("s1", "c1"));
        ASSERT_TRUE(result.isFailure());
        EXPECT_EQ(result.error().kindName(), c.kind);
        if (!c.message.isEmpty()) {
            EXPECT_EQ(result.errorMessage(), c.message);
        }
    }
}

// A failure that is not of the service's kinds is wrapped with the operation's Russian prefix.
struct ThrowingRepository final : vintorra::testing::StubIntegrationBotRepository {
    QCoro::Task<QList<SlashCommand>> listCommands(QString, QString) override {
        throw std::runtime_error("disk on fire");
        // Never reached, but it makes the function a coroutine. The exception is therefore kept in
        // the task and rethrown where the use case awaits it; without this line it would be thrown
        // by the call itself.
        co_return {};
    }
};

// Uses no fixture, since nothing goes over the wire. A std::runtime_error has no kind of its own,
// so it becomes an UnknownApiException whose text is the prefix followed by the original message.
TEST(LoadCommands, AnUnexpectedFailureIsNamedByTheOperation) {
    ThrowingRepository repo;
    LoadCommandsUseCase load{repo};
    const auto result = runTask(load.execute("s1", "c1"));
    ASSERT_TRUE(result.isFailure());
    EXPECT_EQ(result.error().kindName(), "UnknownApiException");
    EXPECT_EQ(result.errorMessage(), "Ошибка загрузки команд: disk on fire");
}

} // namespace
