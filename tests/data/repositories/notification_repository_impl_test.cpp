// The "notify." requests: what each sends, how replies and their errors are read, and what the use
// cases refuse before sending.
#include "core/exceptions/api_exception.h"

#include "api_failure.h"
#include "async_helpers.h"
#include "fake_websocket_client.h"
#include "json_helpers.h"
#include "notification_requests.h"

#include <gtest/gtest.h>

using namespace vintorra;
using vintorra::testing::failureOf;
using vintorra::testing::FakeWebSocketClient;
using vintorra::testing::jsonObject;
using vintorra::testing::runTask;

namespace {

// These objects sit in a base struct rather than in the fixture itself because C++ builds bases
// before members. NotificationRequestStack takes all three in its constructor, so they must
// already exist at that point.
struct NotifyRequestsParts {
    FakeWebSocketClient client;
    ApiLogger logger;
    ApiConfig config;
};

// Bases are built from left to right, so NotifyRequestsParts has to stay ahead of
// NotificationRequestStack. Swapping them would hand the stack a client, config and logger that
// are not constructed yet.
struct NotifyRequests : ::testing::Test, NotifyRequestsParts, vintorra::testing::NotificationRequestStack {
    NotifyRequests() : NotificationRequestStack(client, config, logger) {}
};

TEST_F(NotifyRequests, EachOperationSendsItsPayloadWithTheRequestTimeOut) {
    // The order of these calls is the order of the table below; a call added here needs its row at
    // the same position.
    runTask(getSettings.execute());
    runTask(getSettings.execute(QStringLiteral("c9"), QStringLiteral("s1")));
    // With an id but no level and no suppress flag, those two keys are left out of the payload,
    // while the missing space is still sent as an explicit null.
    runTask(updateSettings.execute(std::nullopt, "c9", std::nullopt, std::nullopt));
    runTask(updateSettings.execute(NotificationLevel::mentionsOnly, "c9", QStringLiteral("s1"), true));
    runTask(mute.execute(900, MuteScope::space, "s1", false));
    // A duration of 0 is a value of its own: it is sent as 0 and neither dropped nor refused.
    runTask(mute.execute(0, MuteScope::conversation, "c9", true));
    runTask(unmute.execute(MuteScope::conversation, "c9"));
    // The arguments run platform, token, transport, so "device-1" ends up under "token" and
    // "LINUX_WS" under "transport".
    runTask(registerEndpoint.execute("WINDOWS", "device-1", "LINUX_WS"));
    runTask(deactivate.execute());

    struct Case {
        const char *type;
        const char *payload;
    };
    const Case cases[] = {
        {"notify.settings.get", R"({})"},
        {"notify.settings.get", R"({"space_id": "s1", "conversation_id": "c9"})"},
        {"notify.settings.update", R"({"scope": "CONVERSATION", "scope_id": "c9", "space_id": null})"},
        {"notify.settings.update", R"({"scope": "CONVERSATION", "scope_id": "c9", "space_id": "s1",
                                       "level": "MENTIONS_ONLY", "suppress_mentions_when_muted": true})"},
        {"notify.mute.set", R"({"scope": "SPACE", "scope_id": "s1", "duration_seconds": 900,
                                "suppress_mentions_when_muted": false})"},
        {"notify.mute.set", R"({"scope": "CONVERSATION", "scope_id": "c9", "duration_seconds": 0,
                                "suppress_mentions_when_muted": true})"},
        {"notify.mute.clear", R"({"scope": "CONVERSATION", "scope_id": "c9"})"},
        {"notify.push.endpoint.upsert", R"({"platform": "WINDOWS", "transport": "LINUX_WS", "token": "device-1"})"},
        {"notify.push.endpoint.deactivate", R"({})"},
    };
    // A fatal check, because the loop indexes the table by request number and a surplus request
    // would read past its end.
    ASSERT_EQ(client.requests().size(), std::size(cases));
    for (qsizetype i = 0; i < client.requests().size(); ++i) {
        const auto &sent = client.requests().at(i);
        EXPECT_EQ(sent.type, cases[i].type);
        EXPECT_EQ(sent.payload, jsonObject(cases[i].payload)) << cases[i].type;
        EXPECT_EQ(sent.timeout, config.requestTimeout) << cases[i].type;
    }
}

TEST_F(NotifyRequests, RecordsAreReadFromTheirKeyOrFromThePayloadItself) {
    // There is no "settings" wrapper here, so the level comes from the top of the payload. The
    // second mute names no scope and is still kept, and its end time is accepted without a zone.
    client.replyWith("notify.settings.get", jsonObject(R"({"effective_level": "NOTHING",
        "mutes": [{"scope": "SPACE", "scope_id": "s1", "muted": true},
                  {"scope_id": "c2", "muted": true, "muted_until": "2030-01-01T00:00:00"}]})"));
    const auto global = runTask(getSettings.execute());
    ASSERT_TRUE(global.isSuccess()) << global.errorMessage().toStdString();
    EXPECT_EQ(global.value().settings.level, NotificationLevel::nothing);
    ASSERT_EQ(global.value().mutes.size(), 2);
    EXPECT_EQ(global.value().mutes.at(0).scope, MuteScope::space);
    EXPECT_TRUE(global.value().mutes.at(1).until);

    // The same record, this time nested under "settings", has to give the level in the same way.
    client.replyWith("notify.settings.update", jsonObject(R"({"settings": {"effective_level": "MENTIONS_ONLY"}})"));
    EXPECT_EQ(runTask(updateSettings.execute(std::nullopt, "c1", std::nullopt, true)).value().level,
              NotificationLevel::mentionsOnly);

    // The request asks for a space but the reply names no scope. The result is conversation, so a
    // missing scope gets a fixed default and is not filled in from the request.
    client.replyWith("notify.mute.set", jsonObject(R"({"scope_id": "c1", "muted": true})"));
    const auto bare = runTask(mute.execute(60, MuteScope::space, "c1", false));
    EXPECT_EQ(bare.value().scope, MuteScope::conversation);
    // Nested under "mute", and compared as a whole value: the keys the reply lacks must come out
    // as no end time and false.
    client.replyWith("notify.mute.set", jsonObject(R"({"mute": {"scope": "SPACE", "scope_id": "s1", "muted": false}})"));
    EXPECT_EQ(runTask(mute.execute(60, MuteScope::space, "s1", false)).value(),
              (MuteState{MuteScope::space, "s1", false, std::nullopt, false}));
}

TEST_F(NotifyRequests, AnErrorInTheReplyFailsWithTheMethodNameAndAnEmptyOneDoesNot) {
    // An "error" key alone is not a failure; its text has to be non-empty.
    client.replyWith("notify.mute.clear", jsonObject(R"({"error": ""})"));
    EXPECT_TRUE(runTask(unmute.execute(MuteScope::space, "s1")).isSuccess());

    client.replyError("notify.mute.clear", "not_found");
    const auto failed = runTask(unmute.execute(MuteScope::space, "s1"));
    ASSERT_TRUE(failed.isFailure());
    EXPECT_EQ(failed.errorMessage(), "notify.mute.clear error: not_found");

    // The weekday given as text makes the settings unreadable. That failure is reported with the
    // operation's own prefix, not in the "method error: text" form used for errors sent by the
    // server.
    client.replyWith("notify.settings.get", jsonObject(R"({"settings": {"dnd": {"schedule": {"weekdays": ["mon"]}}}})"));
    const auto unreadable = failureOf(repo.getSettings(std::nullopt, std::nullopt));
    ASSERT_TRUE(unreadable);
    EXPECT_TRUE(unreadable->message().startsWith("Failed to get notification settings: ")) << unreadable->message().toStdString();

    // An "error" that is not a string counts as an unreadable reply, so the message has the prefix
    // for reading failures instead of quoting the 5.
    client.replyWith("notify.push.endpoint.upsert", jsonObject(R"({"error": 5})"));
    const auto wrongKind = runTask(registerEndpoint.execute("WINDOWS", "t", "LINUX_WS"));
    EXPECT_TRUE(wrongKind.errorMessage().startsWith("Failed to upsert push endpoint: ")) << wrongKind.errorMessage().toStdString();

    // A failure thrown while sending reaches the result with its own message, without any prefix.
    client.setHandler("notify.push.endpoint.deactivate",
                      [](const auto &) -> QJsonObject { throw NetworkException(QStringLiteral("Нет соединения с сервером")); });
    EXPECT_EQ(runTask(deactivate.execute()).errorMessage(), "Нет соединения с сервером");
}

TEST_F(NotifyRequests, EmptyIdsAreRefusedWithoutARequest) {
    EXPECT_EQ(runTask(mute.execute(60, MuteScope::conversation, "", false)).errorMessage(), "Scope ID must not be empty");
    EXPECT_EQ(runTask(unmute.execute(MuteScope::space, "")).errorMessage(), "Scope ID must not be empty");
    // Updating settings has its own wording for an empty id, and a given space id does not make up
    // for it.
    EXPECT_EQ(runTask(updateSettings.execute(NotificationLevel::nothing, "", QStringLiteral("s1"), std::nullopt)).errorMessage(),
              "Scope ID must not be empty for non-global scope");
    // One field is empty in each round, so a check that forgot one of the three would let that
    // round through.
    for (const auto &[platform, token, transport] : {std::tuple{"", "t", "w"}, {"p", "", "w"}, {"p", "t", ""}})
        EXPECT_EQ(runTask(registerEndpoint.execute(platform, token, transport)).errorMessage(),
                  "Platform, transport, and token must not be empty");
    // Checked once at the end, which covers all the refused calls above.
    EXPECT_TRUE(client.requests().isEmpty());
}

} // namespace
