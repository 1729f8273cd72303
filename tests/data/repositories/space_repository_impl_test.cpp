/*
 * Checks the space repository against a fake WebSocket client that records requests and returns
 * scripted replies. The tests follow a call both ways: arguments into an exact payload, and then
 * the reply into a value or a typed exception. The space list has extra rules for an unreachable
 * backend, which are tested through the repository and also directly on the function that reads
 * the error. Malformed replies must name the operation that failed, while connection and time-out
 * errors must come through untouched.
 */
#include "core/config/api_config.h"
#include "core/exceptions/api_exception.h"
#include "core/logging/api_logger.h"
#include "data/repositories/space_list_error.h"
#include "data/repositories/space_repository_impl.h"

#include "api_failure.h"
#include "async_helpers.h"
#include "fake_websocket_client.h"
#include "json_helpers.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace vintorra;
using vintorra::testing::failureOf;
using vintorra::testing::FakeWebSocketClient;
using vintorra::testing::jsonObject;
using vintorra::testing::runTask;

namespace {

// The repository takes the client and logger, so both are declared before it and thus exist when
// it is constructed.
class SpaceRepositoryTest : public ::testing::Test {
protected:
    FakeWebSocketClient client;
    ApiLogger logger{LogLevel::error};
    SpaceRepositoryImpl repo{client, ApiConfig{}, logger};
};

} // namespace

// Whole payloads are compared, so a key that should have been left out fails the row as surely as
// a wrong value.
TEST_F(SpaceRepositoryTest, RequestsCarryExactlyTheirPayloadKeys) {
    struct Case {
        const char *name;
        std::function<void()> call;
        const char *type;
        const char *payload;  // nullptr: the frame carries no payload
    };
    // A reply with a space_id is scripted first because updateSpace rejects a record without one,
    // and that exception would end the test before the payload is looked at.
    auto update = [&](SpaceUpdate u) { client.replyWith("space.update", jsonObject(R"({"space": {"space_id": "s1"}})")); runTask(repo.updateSpace(u)); };
    auto members = [&](SpaceMembersQuery q) { runTask(repo.getSpaceMembers(q)); };
    // Several rows settle which argument wins. The clear flag beats a file id and sends
    // avatar_file_id as "", whereas an empty file id without the flag is left out, so a caller
    // cannot clear the avatar by accident. A filter list beats the cursor "u5", but an empty list
    // counts as no filter and lets the cursor through. Search text is trimmed and dropped when
    // blank; the name " n " is sent as given.
    const Case cases[] = {
        {"list", [&] { runTask(repo.loadSpaces()); }, "space.list", nullptr},
        {"create", [&] { client.replyWith("space.create", jsonObject(R"({"space_id": "s9"})")); runTask(repo.createSpace(" n ", "")); },
         "space.create", R"({"name": " n ", "description": ""})"},
        {"update only id", [&] { update({"s1"}); }, "space.update", R"({"space_id": "s1"})"},
        {"update clear wins over a file id", [&] { update({"s1", QString("f1"), true}); }, "space.update",
         R"({"space_id": "s1", "avatar_file_id": ""})"},
        {"update file id and texts", [&] { update({"s1", QString("f1"), false, QString("d"), QString("N"), QString("slug")}); },
         "space.update", R"({"space_id": "s1", "avatar_file_id": "f1", "description": "d", "name": "N", "slug": "slug"})"},
        {"update empty file id left out", [&] { update({"s1", QString("")}); }, "space.update", R"({"space_id": "s1"})"},
        {"members filter wins over cursor", [&] { members({"s1", QString("u5"), QStringList{"u1"}, 500, {}}); },
         "space.members", R"({"space_id": "s1", "limit": 500, "filter_user_ids": ["u1"]})"},
        {"members cursor and trimmed search", [&] { members({"s1", QString("u5"), QStringList{}, 100, QString("  ann ")}); },
         "space.members", R"({"space_id": "s1", "limit": 100, "after_user_id": "u5", "search_query": "ann"})"},
        {"members blank search left out", [&] { members({"s1", QString(""), std::nullopt, 50, QString("   ")}); },
         "space.members", R"({"space_id": "s1", "limit": 50})"},
        {"tags", [&] { runTask(repo.getSpaceTags("s1")); }, "space.tags.list", R"({"space_id": "s1"})"},
        {"assignments for members", [&] { runTask(repo.getSpaceTagAssignments("s1", QStringList{"u1", "u2"})); },
         "space.tags.assignments", R"({"space_id": "s1", "member_user_ids": ["u1", "u2"]})"},
        {"assignments, empty member list", [&] { runTask(repo.getSpaceTagAssignments("s1", QStringList{})); },
         "space.tags.assignments", R"({"space_id": "s1"})"},
        {"catalog", [&] { runTask(repo.getSpacePermissionsCatalog("s1")); }, "space.permissions.catalog", R"({"space_id": "s1"})"},
    };
    for (const auto &c : cases) {
        // Several rows share a type, so requests from earlier rows must be gone before exactly one
        // is expected.
        client.clearRequests();
        c.call();
        ASSERT_EQ(client.count(c.type), 1) << c.name;
        const auto request = client.requestsOf(c.type).first();
        EXPECT_EQ(request.timeout, 45s) << c.name;
        // A null payload column is stricter than {}: the request must have no payload at all,
        // which value_or would hide by turning an absent one into an empty object.
        if (!c.payload)
            EXPECT_FALSE(request.payload.has_value()) << c.name;
        else
            EXPECT_EQ(request.payload.value_or(QJsonObject{}), jsonObject(c.payload))
                << c.name << " sent " << QJsonDocument(request.payload.value_or(QJsonObject{})).toJson(QJsonDocument::Compact).toStdString();
    }
}

// Calls the static payload builder directly, so nothing is sent and no reply is needed.
TEST_F(SpaceRepositoryTest, TagManagePayloads) {
    struct Case {
        const char *name;
        SpaceTagManageRequest request;
        const char *payload;
    };
    // Empty colour and icon depend on the action: a create has nothing to clear and omits them,
    // while an update sends "" to remove the stored value. Empty target ids are filtered first, so
    // ["", "u1"] becomes ["u1"], and [""] leaves nothing and drops the key. The last row has an
    // empty tag id and no other tag field, so the tag object itself is omitted.
    const Case cases[] = {
        {"create leaves empty colour and icon out, name unchanged",
         {SpaceTagAction::create, {}, QString(" Ops "), QStringList{"a"}, true, QString(""), QString("")},
         R"({"space_id": "s", "action": "CREATE", "tag": {"name": " Ops ", "permissions": ["a"], "is_mentionable": true}})"},
        {"update sends empty colour and icon to clear them",
         {SpaceTagAction::update, QString("t1"), QString("Ops"), QStringList{}, false, QString(""), QString("")},
         R"({"space_id": "s", "action": "UPDATE", "tag": {"id": "t1", "name": "Ops", "permissions": [], "is_mentionable": false, "color": "", "icon": ""}})"},
        {"delete", {SpaceTagAction::remove, QString("t1")}, R"({"space_id": "s", "action": "DELETE", "tag": {"id": "t1"}})"},
        {"add drops empty target ids",
         {SpaceTagAction::addMember, QString("t1"), {}, {}, {}, {}, {}, QStringList{"", "u1"}},
         R"({"space_id": "s", "action": "ADD_MEMBER", "tag": {"id": "t1"}, "target_user_ids": ["u1"]})"},
        {"remove with only an empty target sends none",
         {SpaceTagAction::removeMember, QString("t1"), {}, {}, {}, {}, {}, QStringList{""}},
         R"({"space_id": "s", "action": "REMOVE_MEMBER", "tag": {"id": "t1"}})"},
        {"no tag keys, no tag object", {SpaceTagAction::addMember, QString("")}, R"({"space_id": "s", "action": "ADD_MEMBER"})"},
    };
    for (const auto &c : cases) EXPECT_EQ(SpaceRepositoryImpl::tagManagePayload("s", c.request), jsonObject(c.payload)) << c.name;
}

// Covers list replies that must succeed although something in them is blank or absent.
TEST_F(SpaceRepositoryTest, SpaceListReplies) {
    // An error made of spaces counts as no error, so the list is still read. The ids arrive as
    // "b", "a" and must keep that order, which shows that the repository does not sort.
    client.replyWith("space.list", jsonObject(R"({"error": "   ", "spaces": [{"space_id": "b"}, {"space_id": "a"}]})"));
    const auto spaces = runTask(repo.loadSpaces());
    ASSERT_EQ(spaces.size(), 2);
    EXPECT_EQ(spaces[0].spaceId, "b");

    // A handler returns the whole frame, here without a payload key, while replyWith supplies just
    // the payload. Both the missing payload and the empty one read as an empty list.
    client.setHandler("space.list", [](const auto &) { return QJsonObject{{"type", "space.list.response"}}; });
    EXPECT_TRUE(runTask(repo.loadSpaces()).isEmpty());
    client.replyWith("space.list", QJsonObject{});
    EXPECT_TRUE(runTask(repo.loadSpaces()).isEmpty());
}

// Separates an unreachable backend, which gets a fixed text the user can act on, from other
// service errors and from replies that cannot be read.
TEST_F(SpaceRepositoryTest, SpaceListFailures) {
    struct Case {
        const char *name;
        const char *payload;
        const char *kind;
        // Null means that the rest of the text is not fixed: the message must then start with
        // "Failed to load spaces: ".
        const char *message;
        // Compared in every row, so nullopt demands that the exception has no code.
        std::optional<QString> code;
    };
    const char *outage = "The chat service is currently unavailable. Please try again.";
    // An outage is recognised by the gRPC code or by phrases in the error text, ignoring case. The
    // code field is trimmed, so " UNAVAILABLE " is reported as "UNAVAILABLE"; when the text alone
    // reveals the outage there is no code, even if it contains grpc_code=unavailable. Other errors
    // keep their own text, trimmed, along with their code. A single bad record fails the whole
    // list.
    const Case cases[] = {
        {"gRPC unavailable in any case", R"({"error": "rpc failed", "grpc_code": " UNAVAILABLE "})", "NetworkException", outage,
         QString("UNAVAILABLE")},
        {"dialing text in capitals", R"({"error": "ERROR WHILE DIALING backend"})", "NetworkException", outage, std::nullopt},
        {"grpc_code=unavailable inside the text", R"({"error": "x grpc_code=unavailable y"})", "NetworkException", outage,
         std::nullopt},
        {"other text", R"({"error": " quota exceeded ", "grpc_code": "RESOURCE_EXHAUSTED"})", "UnknownApiException",
         "quota exceeded", QString("RESOURCE_EXHAUSTED")},
        {"payload not an object", nullptr, "UnknownApiException", nullptr, std::nullopt},
        {"payload null", "null", "UnknownApiException", nullptr, std::nullopt},
        {"spaces not a list", R"({"spaces": {}})", "UnknownApiException", nullptr, std::nullopt},
        {"unreadable record", R"({"spaces": [{"space_id": 3}]})", "UnknownApiException", nullptr, std::nullopt},
        {"non-object record", R"({"spaces": ["s1"]})", "UnknownApiException", nullptr, std::nullopt},
    };
    for (const auto &c : cases) {
        // The payload column doubles as a switch. The string "null" stands for a JSON null payload
        // and a null pointer for a payload that is a list; neither is an object, so both need a
        // handler that builds the frame. A null payload is a failure, unlike the missing one that
        // reads as an empty list.
        if (c.payload && QByteArray(c.payload) == "null")
            client.setHandler("space.list", [](const auto &) {
                return QJsonObject{{"type", "space.list.response"}, {"payload", QJsonValue::Null}};
            });
        else if (c.payload)
            client.replyWith("space.list", jsonObject(c.payload));
        else
            client.setHandler("space.list", [](const auto &) { return QJsonObject{{"payload", QJsonArray{1}}}; });
        const auto failure = failureOf(repo.loadSpaces());
        ASSERT_TRUE(failure) << c.name;
        EXPECT_EQ(failure->kindName(), c.kind) << c.name;
        if (c.message)
            EXPECT_EQ(failure->message(), c.message) << c.name;
        else
            EXPECT_TRUE(failure->message().startsWith("Failed to load spaces: ")) << c.name << " " << failure->message().toStdString();
        EXPECT_EQ(failure->code(), c.code) << c.name;
    }
}

// Tests the reader on its own, because the dial target and the hint end up in the exception's
// underlying data and the log context, not in the message.
TEST(SpaceListError, DialTargetAndHints) {
    struct Case {
        const char *payload;
        std::optional<QString> target;
        bool hint;
    };
    // The target is the host and port after "dial tcp", without the colon that follows, and it may
    // come from grpc_message or from error itself. The brackets of an IPv6 address stay, as in
    // "[::1]:50051". Of these rows, that one alone expects a hint; the IPv4 loopback row does not.
    // Without a dial phrase there is no target, yet the error still counts as a network failure.
    const Case cases[] = {
        {R"({"error": "unavailable", "grpc_message": "connection error: dial tcp [::1]:50051: connect: refused"})",
         QString("[::1]:50051"), true},
        {R"({"error": "unavailable", "grpc_message": "dial tcp 127.0.0.1:9000: connect: connection refused"})",
         QString("127.0.0.1:9000"), false},
        {R"({"error": "dial tcp 10.0.0.2:81: i/o timeout"})", QString("10.0.0.2:81"), false},
        {R"({"error": "connection refused"})", std::nullopt, false},
    };
    for (const auto &c : cases) {
        const auto read = readSpaceListError(jsonObject(c.payload));
        ASSERT_TRUE(read) << c.payload;
        EXPECT_EQ(read->exception->kindName(), "NetworkException") << c.payload;
        // The original error is stored as JSON text, so it is parsed again to look at its keys. If
        // it is absent, "{}" stands in and the row fails on a missing key where one is expected,
        // not on a bad access.
        const QJsonObject underlying = jsonObject(read->exception->originalError().value_or("{}").toUtf8().constData());
        EXPECT_EQ(underlying.contains("grpc_target"), c.target.has_value()) << c.payload;
        if (c.target) {
            EXPECT_EQ(underlying.value("grpc_target").toString(), *c.target) << c.payload;
        }
        EXPECT_EQ(underlying.contains("hint"), c.hint) << c.payload;
        // The hint must appear in both places or in neither.
        EXPECT_EQ(read->logContext.contains("hint"), c.hint) << c.payload;
    }
    // A blank error yields no result, which lets the caller go on to read the list; an error that
    // is not a string throws instead of being ignored.
    EXPECT_FALSE(readSpaceListError(jsonObject(R"({"error": "  "})")).has_value());
    EXPECT_THROW(readSpaceListError(jsonObject(R"({"error": 5})")), json::JsonTypeError);
}

// A created or updated space without an id could not be addressed later, so such a reply is a
// failure and not an empty record.
TEST_F(SpaceRepositoryTest, CreateAndUpdateRefuseARecordWithoutId) {
    client.setHandler("space.create", [](const auto &) { return QJsonObject{{"type", "space.create.response"}}; });
    auto failure = failureOf(repo.createSpace("n", ""));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kindName(), "UnknownApiException");
    EXPECT_TRUE(failure->message().startsWith("Failed to create space: "));

    // An update's record sits under "space", while a create's fields lie directly in the payload.
    // Here the record is present and has a name, so the missing id alone causes the refusal.
    client.replyWith("space.update", jsonObject(R"({"space": {"name": "no id"}})"));
    failure = failureOf(repo.updateSpace({"s1"}));
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->message().startsWith("Failed to update space: "));

    // Replaces the handler set above, so the same operation now succeeds and its name is read.
    client.replyWith("space.create", jsonObject(R"({"space_id": "s9", "name": "New"})"));
    EXPECT_EQ(runTask(repo.createSpace("New", "")).name, "New");
}

// Each operation translates service errors on its own terms, so the same string can give different
// results depending on the request type.
TEST_F(SpaceRepositoryTest, ServiceErrorsMapToTheirKinds) {
    struct Case {
        const char *type;
        const char *error;
        const char *kind;
        const char *message;
        std::optional<QString> code;
    };
    // "permission denied" shows the difference: for space.update it means that the caller is not
    // the owner and gets the code "not_owner", while the tag operations report "permission_denied"
    // with another text. Matching is case-sensitive, so "Permission denied" falls back to
    // UnknownApiException with the text unchanged, as do strings without an entry such as "boom".
    const Case cases[] = {
        {"space.update", "space not found", "UnknownApiException", "Space not found", std::nullopt},
        {"space.update", "permission denied", "PermissionException", "Only space owner can perform this action", QString("not_owner")},
        {"space.update", "slug already exists", "ValidationException", "This slug is already taken by another space", std::nullopt},
        {"space.update", "invalid slug format", "ValidationException",
         "Invalid slug format. Use only lowercase letters, numbers, and underscores", std::nullopt},
        {"space.update", "Permission denied", "UnknownApiException", "Permission denied", std::nullopt},
        {"space.create", "name taken", "UnknownApiException", "name taken", std::nullopt},
        {"space.members", "boom", "UnknownApiException", "boom", std::nullopt},
        {"space.tags.list", "space_id is required", "ValidationException", "space_id is required", std::nullopt},
        {"space.tags.list", "permission denied", "PermissionException", "Insufficient permissions to manage tags space",
         QString("permission_denied")},
        {"space.tags.list", "Permission denied", "UnknownApiException", "Permission denied", std::nullopt},
        {"space.tags.assignments", "space not found", "UnknownApiException", "Space not found", std::nullopt},
        {"space.permissions.catalog", "odd", "UnknownApiException", "odd", std::nullopt},
        {"space.tag.manage", "tag limit exceeded", "ValidationException", "Tag limit exceeded for this space", std::nullopt},
        {"space.tag.manage", "invalid tag color", "ValidationException", "Invalid tag color format. Use #RRGGBB", std::nullopt},
        {"space.tag.manage", "target user is not a member of this space", "ValidationException",
         "One or more selected users are not members of this space", std::nullopt},
        {"space.tag.manage", "permission denied", "PermissionException", "Insufficient permissions to manage tags space",
         QString("permission_denied")},
        {"space.tag.manage", "something", "UnknownApiException", "something", std::nullopt},
    };
    for (const auto &c : cases) {
        client.replyError(c.type, c.error);
        std::shared_ptr<const ApiException> failure;
        const QString type = c.type;
        // The final else takes any type not named before it and calls manageSpaceTag. A row for a
        // new type therefore needs its own branch, otherwise its scripted error is never
        // requested.
        if (type == "space.update") failure = failureOf(repo.updateSpace({"s1"}));
        else if (type == "space.create") failure = failureOf(repo.createSpace("n", ""));
        else if (type == "space.members") failure = failureOf(repo.getSpaceMembers({"s1"}));
        else if (type == "space.tags.list") failure = failureOf(repo.getSpaceTags("s1"));
        else if (type == "space.tags.assignments") failure = failureOf(repo.getSpaceTagAssignments("s1", std::nullopt));
        else if (type == "space.permissions.catalog") failure = failureOf(repo.getSpacePermissionsCatalog("s1"));
        else failure = failureOf(repo.manageSpaceTag("s1", {SpaceTagAction::remove, QString("t")}));
        ASSERT_TRUE(failure) << c.type << " " << c.error;
        EXPECT_EQ(failure->kindName(), c.kind) << c.type << " " << c.error;
        EXPECT_EQ(failure->message(), c.message) << c.type << " " << c.error;
        EXPECT_EQ(failure->code(), c.code) << c.type << " " << c.error;
    }
}

// Each reply has a field of the wrong JSON kind, such as a numeric error or a list as tag id. The
// prefix must name the operation, and the detail after it is not fixed.
TEST_F(SpaceRepositoryTest, UnreadableRepliesNameTheirRequest) {
    client.replyWith("space.tags.list", jsonObject(R"({"error": 404})"));
    EXPECT_TRUE(failureOf(repo.getSpaceTags("s1"))->message().startsWith("Failed to get space tags: "));
    client.replyWith("space.tags.assignments", jsonObject(R"({"assignments": [{"user_id": 1}]})"));
    EXPECT_TRUE(failureOf(repo.getSpaceTagAssignments("s1", std::nullopt))->message().startsWith("Failed to get tag assignments: "));
    client.replyWith("space.permissions.catalog", jsonObject(R"({"effective_permissions": "all"})"));
    EXPECT_TRUE(failureOf(repo.getSpacePermissionsCatalog("s1"))->message().startsWith("Failed to get permissions catalog: "));
    client.replyWith("space.tag.manage", jsonObject(R"({"tag": {"id": []}})"));
    EXPECT_TRUE(failureOf(repo.manageSpaceTag("s1", {SpaceTagAction::remove, QString("t")}))
                    ->message()
                    .startsWith("Failed to manage space tag: "));
    client.replyWith("space.members", jsonObject(R"({"members": [{"user_id": false}]})"));
    EXPECT_TRUE(failureOf(repo.getSpaceMembers({"s1"}))->message().startsWith("Failed to get space members: "));
}

// Missing parts of tag replies are tolerated and give empty or false values, in contrast to the
// wrong kinds of field, which fail.
TEST_F(SpaceRepositoryTest, TagRepliesWithMissingPartsReadAsEmpty) {
    // The frame has no payload. The catalog must then deny tag management and carry no limits, so
    // that a caller does not offer actions the service never confirmed.
    client.setHandler("space.permissions.catalog", [](const auto &) { return QJsonObject{{"type", "x"}}; });
    const auto catalog = runTask(repo.getSpacePermissionsCatalog("s1"));
    EXPECT_TRUE(catalog.items.isEmpty());
    EXPECT_FALSE(catalog.canManageTags);
    EXPECT_EQ(catalog.tagLimits, SpaceTagLimits::none());

    // Success without a tag in the reply gives an empty optional; the caller must not assume that
    // a tag comes back.
    client.replyWith("space.tag.manage", jsonObject(R"({"ok": true})"));
    EXPECT_FALSE(runTask(repo.manageSpaceTag("s1", {SpaceTagAction::remove, QString("t")})).has_value());

    // The entry 1 is not an object and is skipped, so one tag remains. The space list is stricter
    // and fails as a whole on a non-object record.
    client.replyWith("space.tags.list", jsonObject(R"({"tags": [1, {"id": "t1"}], "can_manage_tags": true})"));
    const auto tags = runTask(repo.getSpaceTags("s1"));
    EXPECT_EQ(tags.tags.size(), 1);
    EXPECT_TRUE(tags.canManageTags);
}

// Errors from the connection itself must not be wrapped in a "Failed to ..." text or turned into
// UnknownApiException, because callers would then lose the kind that tells them the service was
// never reached or did not answer.
TEST_F(SpaceRepositoryTest, TransportFailuresPassUnchanged) {
    client.setConnected(false);
    const auto failure = failureOf(repo.loadSpaces());
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kindName(), "NetworkException");
    EXPECT_EQ(failure->message(), "Нет соединения с сервером");
    // Repeated with createSpace, since the list has its own error handling and passing there does
    // not prove it for other operations.
    EXPECT_EQ(failureOf(repo.createSpace("n", ""))->message(), "Нет соединения с сервером");
    // The connection has to be restored first, or the offline failure would come back in place of
    // the time-out that the handler throws.
    client.setConnected(true);
    client.setHandler("space.members", [](const auto &) -> QJsonObject { throw TimeoutException::request("space.members", 45s); });
    EXPECT_EQ(failureOf(repo.getSpaceMembers({"s1"}))->kindName(), "TimeoutException");
}
