// The conversation and thread requests: each one's exact payload, where its result is read from, and
// how failures reach the caller, through the use cases the holders call.
#include "core/config/api_config.h"
#include "core/exceptions/api_exception.h"
#include "core/logging/api_logger.h"
#include "data/repositories/conversation_repository_impl.h"
#include "domain/use_cases/conversations/create_conversation_use_case.h"
#include "domain/use_cases/conversations/create_thread_use_case.h"
#include "domain/use_cases/conversations/delete_conversation_use_case.h"
#include "domain/use_cases/conversations/get_conversation_members_use_case.h"
#include "domain/use_cases/conversations/get_pinned_threads_use_case.h"
#include "domain/use_cases/conversations/get_thread_data_use_case.h"
#include "domain/use_cases/conversations/load_conversations_use_case.h"
#include "domain/use_cases/conversations/load_direct_chats_use_case.h"
#include "domain/use_cases/conversations/manage_conversation_access_use_case.h"
#include "domain/use_cases/conversations/pin_thread_use_case.h"
#include "domain/use_cases/conversations/sync_conversations_use_case.h"
#include "domain/use_cases/conversations/unpin_thread_use_case.h"
#include "domain/use_cases/conversations/update_conversation_use_case.h"
#include "domain/use_cases/conversations/update_thread_title_use_case.h"

#include "async_helpers.h"
#include "fake_websocket_client.h"
#include "json_helpers.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace vintorra;
using vintorra::testing::FakeWebSocketClient;
using vintorra::testing::jsonObject;
using vintorra::testing::runTask;

namespace {

// Members are built in declaration order, so the fake client and logger must stay above the
// repository, and the repository above the use cases that take it. Every test drives a use case
// rather than the repository, so the use case's input checks, the payload and the reading of the
// reply are covered in one call. GoogleTest builds a new fixture for each test, so scripted
// replies and recorded requests do not carry over.
struct ConversationRequests : ::testing::Test {
    FakeWebSocketClient client;
    ApiLogger logger;
    ConversationRepositoryImpl repo{client, ApiConfig{}, logger};
    LoadConversationsUseCase load{repo};
    LoadDirectChatsUseCase loadChats{repo};
    CreateConversationUseCase create{repo};
    UpdateConversationUseCase update{repo};
    DeleteConversationUseCase remove{repo};
    ManageConversationAccessUseCase access{repo};
    SyncConversationsUseCase sync{repo};
    GetConversationMembersUseCase members{repo};
    CreateThreadUseCase createThread{repo};
    GetPinnedThreadsUseCase threads{repo};
    PinThreadUseCase pin{repo};
    UnpinThreadUseCase unpin{repo};
    UpdateThreadTitleUseCase retitle{repo};
    GetThreadDataUseCase threadData{repo};

    // Needs at least one recorded request of this type, because last() has no answer for an empty
    // list; callers check the count or the result first. A request sent without a payload reads as
    // an empty object, so a comparison fails plainly instead of dereferencing an empty optional.
    QJsonObject lastPayload(const QString &type) { return client.requestsOf(type).last().payload.value_or(QJsonObject{}); }

    // Builds a valid channel request by user "me" in space "s1", so a test spells out just the
    // fields it varies. An unset memberIds or tagIds stays nullopt, which is a different input
    // from an empty list. The type remains channel even when isDirect is set.
    CreateConversationUseCase::Input input(bool isPublic, std::optional<QStringList> memberIds = std::nullopt,
                                           std::optional<QStringList> tagIds = std::nullopt, bool isDirect = false,
                                           QString name = "team") {
        CreateConversationUseCase::Input in;
        in.spaceId = "s1";
        in.name = name;
        in.type = ConversationType::channel;
        in.isPublic = isPublic;
        in.memberIds = memberIds;
        in.currentUserId = "me";
        in.isDirect = isDirect;
        in.tagIds = tagIds;
        return in;
    }
};

} // namespace

// Runs in three stages: script a reply for each request type, execute each use case once, then
// compare the recorded requests with the table. conversation.create is left out here because its
// payload depends on the input checks, which have a test of their own.
TEST_F(ConversationRequests, EachRequestSendsItsPayloadWithTheRequestTimeout) {
    client.replyWith("conversation.list", {});
    client.replyWith("conversation.direct_list", {});
    // This reply and the one to thread.create carry an id because a record that comes back without
    // one is treated as a failure. The other replies can be empty.
    client.replyWith("conversation.update", jsonObject(R"({"conversation_id": "c1"})"));
    client.replyWith("conversation.delete", {});
    client.replyWith("conversation.members", {});
    client.replyWith("conversation.access.manage", {});
    client.replyWith("conversation.sync", {});
    client.replyWith("thread.create", jsonObject(R"({"thread_id": "t1"})"));
    client.replyWith("thread.list", {});
    client.replyWith("thread.pin", {});
    client.replyWith("thread.unpin", {});
    client.replyWith("thread.update_title", {});
    client.replyWith("thread.get", {});

    runTask(load.execute("s1", {"chat", "channel", "voice"}));
    runTask(loadChats.execute("s1"));
    // The name is padded on purpose: the table expects "new name", so the trimming happens before
    // the request is built. The thread title further down is checked the same way, "  Plan  "
    // becoming "Plan".
    runTask(update.execute("c1", "  new name  "));
    runTask(remove.execute("c1"));
    runTask(members.execute("c1"));
    runTask(access.execute("ADD", "c1", "u2", "user"));
    // The caller gives just the space and the start time. The limit of 200 in the expected payload
    // is added below this call, as are the limit of 100 and offset of 0 for thread.list.
    runTask(sync.execute("s1", "2026-01-01T00:00:00.000Z"));
    // A missing title has to go out as an explicit JSON null. Leaving the key out would make the
    // payload unequal to the expected one.
    runTask(createThread.execute({"me", "u2"}, "c1", "m1", std::nullopt));
    runTask(threads.execute("pinned", "s1"));
    runTask(pin.execute("c1", "t1"));
    runTask(unpin.execute("t1"));
    runTask(retitle.execute("t1", "  Plan  "));
    runTask(threadData.execute("t1"));

    struct Case {
        const char *type;
        const char *payload;
    };
    // The payloads are compared as whole objects, so an extra, missing or renamed key fails just
    // as a wrong value does. Key order plays no part, but the order inside arrays such as "types"
    // and "member_ids" does.
    const Case cases[] = {
        {"conversation.list", R"({"space_id": "s1", "types": ["chat", "channel", "voice"]})"},
        {"conversation.direct_list", R"({"space_id": "s1"})"},
        {"conversation.update", R"({"conversation_id": "c1", "new_name": "new name"})"},
        {"conversation.delete", R"({"conversation_id": "c1"})"},
        {"conversation.members", R"({"conversation_id": "c1"})"},
        {"conversation.access.manage", R"({"conversation_id": "c1", "action": "ADD", "subject_type": "user", "subject_id": "u2"})"},
        {"conversation.sync", R"({"space_id": "s1", "updated_since": "2026-01-01T00:00:00.000Z", "limit": 200})"},
        {"thread.create", R"({"parent_conversation_id": "c1", "root_message_id": "m1", "title": null, "member_ids": ["me", "u2"]})"},
        {"thread.list", R"({"space_id": "s1", "filter": "pinned", "limit": 100, "offset": 0})"},
        {"thread.pin", R"({"thread_id": "t1", "conversation_id": "c1"})"},
        {"thread.unpin", R"({"thread_id": "t1"})"},
        {"thread.update_title", R"({"thread_id": "t1", "title": "Plan"})"},
        {"thread.get", R"({"thread_id": "t1"})"},
    };
    for (const Case &c : cases) {
        // An assertion rather than an expectation: with no request recorded, the two lines below
        // would call last() on an empty list. Exactly one also rules out a silent repeat of the
        // request.
        ASSERT_EQ(client.count(c.type), 1) << c.type;
        EXPECT_EQ(lastPayload(c.type), jsonObject(c.payload)) << c.type;
        EXPECT_EQ(client.requestsOf(c.type).last().timeout, ApiConfig{}.requestTimeout) << c.type;
    }
}

// Each row scripts an error text for one request type, runs the matching use case and compares
// kind and message as one string, such as "PermissionException: Insufficient permissions to delete
// conversation".
TEST_F(ConversationRequests, ErrorTextsMapToTheirKinds) {
    struct Case {
        const char *type;
        // The call is stored, not made, while the table is built, because the error reply must be
        // in place before the request goes out. The lambdas work on the fixture's own use cases,
        // so they must not outlive the test.
        std::function<QString()> run;
        const char *error;
        const char *kind;
        QString message;
    };
    // The use cases return results of different value types; this generic lambda folds them into
    // one string so they fit a single table. An unexpected success becomes "ok", which matches no
    // row.
    auto message = [](auto result) { return result.isFailure() ? result.error().kindName() + ": " + result.errorMessage() : QString("ok"); };
    // A known text gets a kind and a wording of its own, while an unknown one keeps its text under
    // UnknownApiException. For conversation.sync, "stale_sync" becomes a StaleSyncException asking
    // for a full resync, but "rate_limit_exceeded" comes back word for word. The permission texts
    // name the operation, so a row also shows that the right operation name was passed along.
    const std::vector<Case> cases = {
        {"conversation.create", [&] { return message(runTask(create.execute(input(true)))); }, "permission denied",
         "PermissionException", "Insufficient permissions to create conversation"},
        {"conversation.create", [&] { return message(runTask(create.execute(input(true)))); },
         "tag does not belong to the specified space", "ValidationException", "Selected tag does not belong to this space"},
        {"conversation.update", [&] { return message(runTask(update.execute("c1", "x"))); }, "permission denied",
         "PermissionException", "Insufficient permissions to update conversation"},
        {"conversation.delete", [&] { return message(runTask(remove.execute("c1"))); }, "permission denied",
         "PermissionException", "Insufficient permissions to delete conversation"},
        {"conversation.access.manage", [&] { return message(runTask(access.execute("ADD", "c1", "u", "user"))); },
         "permission denied", "PermissionException", "Insufficient permissions to manage access conversation"},
        {"thread.pin", [&] { return message(runTask(pin.execute("c1", "t1"))); }, "permission denied",
         "PermissionException", "Insufficient permissions to pin thread conversation"},
        {"thread.unpin", [&] { return message(runTask(unpin.execute("t1"))); }, "permission denied",
         "PermissionException", "Insufficient permissions to unpin thread conversation"},
        {"thread.update_title", [&] { return message(runTask(retitle.execute("t1", "x"))); }, "permission denied",
         "PermissionException", "Insufficient permissions to update thread title conversation"},
        {"conversation.sync", [&] { return message(runTask(sync.execute("s1", "t"))); }, "stale_sync",
         "StaleSyncException", "Sync data is stale (>7 days). Full resync required."},
        {"conversation.sync", [&] { return message(runTask(sync.execute("s1", "t"))); }, "rate_limit_exceeded",
         "UnknownApiException", "rate_limit_exceeded"},
        // The mapping is per request: the same words elsewhere are just a failure's text.
        {"conversation.list", [&] { return message(runTask(load.execute("s1", {"chat"}))); }, "permission denied",
         "UnknownApiException", "permission denied"},
        {"conversation.members", [&] { return message(runTask(members.execute("c1"))); }, "stale_sync",
         "UnknownApiException", "stale_sync"},
        {"thread.list", [&] { return message(runTask(threads.execute("unread", "s1"))); }, "Permission denied",
         "UnknownApiException", "Permission denied"},
    };
    for (const Case &c : cases) {
        // Scripting a type again replaces its earlier reply. The table relies on this, since
        // conversation.create and conversation.sync both appear twice with different errors.
        client.replyError(c.type, c.error);
        EXPECT_EQ(c.run(), QString(c.kind) + ": " + c.message) << c.type << " / " << c.error;
    }
    // The code is separate from the message: the reply says "permission denied" with a space, and
    // the error carries the identifier "permission_denied", which callers can compare without
    // depending on the wording.
    client.replyError("conversation.create", "permission denied");
    const auto refused = runTask(create.execute(input(true)));
    EXPECT_EQ(refused.error().code(), "permission_denied");
}

// Separates an answer that says nothing from one with the wrong shape. A list or sync with nothing
// in it is an empty success, a create with no payload is a failure, and a value of the wrong JSON
// type fails the whole operation.
TEST_F(ConversationRequests, RepliesAreReadStrictlyAndMisshapenOnesFailWithTheOperationsText) {
    // setHandler returns the full message, whereas replyWith supplies just its payload. The
    // handler is needed here to send a reply that has no "payload" key at all.
    client.setHandler("conversation.list", [](const auto &) { return QJsonObject{{"type", "conversation.list.response"}}; });
    const auto noPayload = runTask(load.execute("s1", {"chat"}));
    ASSERT_TRUE(noPayload.isSuccess());
    EXPECT_TRUE(noPayload.value().isEmpty());

    struct Case {
        const char *type;
        const char *payload;
        std::function<QString()> run;
        // Only the start of the message is compared, because the rest is the parser's own
        // description of what was wrong.
        const char *prefix;
    };
    auto text = [](auto result) { return result.isFailure() ? result.errorMessage() : QStringLiteral("ok"); };
    // The rows break the shape at different depths: a number or an object where the list belongs,
    // a list element that is not an object, a count given as a string, and an error that is not
    // text. One bad element such as "c2" fails the whole reply; the caller does not get the
    // remaining rows as if they were the complete list.
    const std::vector<Case> cases = {
        {"conversation.list", R"({"conversations": 3})", [&] { return text(runTask(load.execute("s1", {"chat"}))); },
         "Failed to load conversations: "},
        {"conversation.list", R"({"conversations": [{"conversation_id": "c1"}, "c2"]})",
         [&] { return text(runTask(load.execute("s1", {"chat"}))); }, "Failed to load conversations: "},
        {"conversation.direct_list", R"({"chats": [{"unread_count": "1"}]})", [&] { return text(runTask(loadChats.execute("s1"))); },
         "Failed to load direct chats: "},
        {"conversation.members", R"({"members": [5]})", [&] { return text(runTask(members.execute("c1"))); },
         "Failed to load conversation members: "},
        {"thread.list", R"({"threads": [{"reply_count": "2"}]})", [&] { return text(runTask(threads.execute("pinned", "s1"))); },
         "Failed to list threads: "},
        {"conversation.sync", R"({"conversations": {}})", [&] { return text(runTask(sync.execute("s1", "t"))); },
         "Failed to sync conversations: "},
        {"conversation.delete", R"({"error": 5})", [&] { return text(runTask(remove.execute("c1"))); },
         "Failed to delete conversation: "},
    };
    for (const Case &c : cases) {
        client.replyWith(c.type, jsonObject(c.payload));
        const QString failure = c.run();
        // A reply that was wrongly accepted yields "ok", which starts with none of the prefixes,
        // so leniency shows up here as a failure too.
        EXPECT_TRUE(failure.startsWith(c.prefix)) << c.type << " " << c.payload << " gave " << failure.toStdString();
    }

    // The same missing payload that meant an empty list above is an error here, because a creation
    // has to hand back the new record.
    client.setHandler("conversation.create", [](const auto &) { return QJsonObject{{"type", "conversation.create.response"}}; });
    EXPECT_EQ(runTask(create.execute(input(true))).errorMessage(), "Empty response from conversation.create");
    // An empty sync payload is valid, and an absent "has more" flag is read as false, so no
    // further page is announced.
    client.replyWith("conversation.sync", {});
    const auto emptySync = runTask(sync.execute("s1", "t"));
    ASSERT_TRUE(emptySync.isSuccess());
    EXPECT_FALSE(emptySync.value().hasMore);
}

// A create or thread reply without an id would become a blank row that gets selected or opened.
TEST_F(ConversationRequests, ACreatedRecordWithoutAnIdIsAFailure) {
    // The reply names no conversation, so reading it fails, and the message carries the
    // operation's prefix like any other misshapen reply.
    client.replyWith("conversation.create", jsonObject(R"({"error": ""})"));
    const auto created = runTask(create.execute(input(true)));
    ASSERT_TRUE(created.isFailure());
    EXPECT_TRUE(created.errorMessage().startsWith("Failed to create conversation: ")) << created.errorMessage().toStdString();

    // A parent and a name are not enough: the thread's own id is missing.
    client.replyWith("thread.create", jsonObject(R"({"parent_id": "c1", "name": "T"})"));
    EXPECT_TRUE(runTask(createThread.execute({"me"}, "c1", "m1", "T")).isFailure());
    // The id is demanded of an update as well, although the caller already knows it is "c1"; it is
    // not filled in from the request.
    client.replyWith("conversation.update", jsonObject(R"({"name": "x"})"));
    EXPECT_TRUE(runTask(update.execute("c1", "x")).isFailure());

    // With an id, a thread reply is read from "thread_id" and keeps the space it names.
    client.replyWith("thread.create", jsonObject(R"({"thread_id": "t9", "space_id": "s1", "parent_id": "c1"})"));
    const auto thread = runTask(createThread.execute({"me"}, "c1", "m1", "T"));
    ASSERT_TRUE(thread.isSuccess());
    EXPECT_EQ(thread.value().id, "t9");
    EXPECT_EQ(thread.value().spaceId, "s1");
}

// A network failure keeps both its kind and its text. Without this, a caller would see the text
// behind a "Failed to load conversations: " prefix and could no longer tell a lost connection by
// its kind.
TEST_F(ConversationRequests, TransportFailuresPassUnchanged) {
    // The return type is written out because the body only throws; the lambda would otherwise be
    // deduced to return void and could not serve as a handler.
    client.setHandler("conversation.list", [](const auto &) -> QJsonObject {
        throw NetworkException(QStringLiteral("Нет соединения с сервером"));
    });
    const auto result = runTask(load.execute("s1", {"chat"}));
    EXPECT_EQ(result.error().kindName(), "NetworkException");
    EXPECT_EQ(result.errorMessage(), "Нет соединения с сервером");
}

// The scripted reply is good throughout, so the outcome of a row depends on its input alone. A
// refused row must fail with its text and send nothing; an accepted row is judged by the payload
// that went out.
TEST_F(ConversationRequests, CreationChecksItsInputBeforeSending) {
    client.replyWith("conversation.create", jsonObject(R"({"conversation_id": "new"})"));
    // The letter is one UTF-16 unit but two bytes in UTF-8, so this string shows that the limit
    // counts QString units: 100 of them (200 bytes) pass and 101 are refused.
    const QString hundred(100, QChar(u'я'));
    struct Case {
        const char *what;
        CreateConversationUseCase::Input in;
        QString error;           // empty: sent
        // Left out in refused rows, where it is a null pointer; the loop moves on before it would
        // be read.
        const char *memberIds;   // what was sent
        bool sendsTags = false;
    };
    // Members and tags are normalised before the rules apply. For a direct conversation the
    // creator is taken out: ["me", "peer"] leaves one peer and passes, ["me", "a", "b"] leaves two
    // and ["me"] leaves none, so both are refused. Blank tags are dropped: [" ", ""] counts as no
    // tags and a public conversation goes through, while " t1 " is still a tag and is refused
    // there. A private one needs another member or a tag. A name of spaces passes, and a direct
    // conversation needs no name.
    const std::vector<Case> cases = {
        {"empty name", input(true, std::nullopt, std::nullopt, false, ""), "Conversation name is required"},
        {"blank name passes", input(true, std::nullopt, std::nullopt, false, "   "), {}, R"(["me"])"},
        {"100 units", input(true, std::nullopt, std::nullopt, false, hundred), {}, R"(["me"])"},
        {"101 units", input(true, std::nullopt, std::nullopt, false, hundred + "я"),
         "Conversation name must be less than 100 characters"},
        {"direct without name", input(false, QStringList{"me", "peer"}, std::nullopt, true, ""), {}, R"(["peer"])"},
        {"direct with two peers", input(false, QStringList{"me", "a", "b"}, std::nullopt, true),
         "Direct conversation requires exactly one peer member"},
        {"direct with nobody", input(false, QStringList{"me"}, std::nullopt, true),
         "Direct conversation requires exactly one peer member"},
        {"public with tags", input(true, std::nullopt, QStringList{" ", "", "t1", " t1 "}),
         "Tags are only supported for private non-direct conversations"},
        {"blank tags only", input(true, std::nullopt, QStringList{" ", ""}), {}, R"(["me"])"},
        {"private alone", input(false), "Select at least one member or tag for a private conversation"},
        {"private with a tag", input(false, std::nullopt, QStringList{" t1", "t1"}), {}, R"(["me"])", true},
        {"creator first", input(false, QStringList{"a", "b"}), {}, R"(["me", "a", "b"])"},
    };
    for (const Case &c : cases) {
        // Clears what earlier rows sent; otherwise a refused row after an accepted one would find
        // a request and fail the count of zero.
        client.clearRequests();
        const auto result = runTask(create.execute(c.in));
        if (!c.error.isEmpty()) {
            EXPECT_EQ(result.errorMessage(), c.error) << c.what;
            EXPECT_EQ(client.count("conversation.create"), 0) << c.what;
            continue;
        }
        ASSERT_TRUE(result.isSuccess()) << c.what << ": " << result.errorMessage().toStdString();
        const QJsonObject sent = lastPayload("conversation.create");
        // Array comparison respects order, which is how the last row proves that the creator is
        // put in front: ["a", "b"] goes out as ["me", "a", "b"].
        EXPECT_EQ(QJsonValue(sent.value("member_ids")), QJsonValue(QJsonDocument::fromJson(c.memberIds).array())) << c.what;
        // With no tag left after cleaning, the key itself is absent rather than holding an empty
        // array.
        EXPECT_EQ(sent.contains("tag_ids"), c.sendsTags) << c.what;
        if (c.sendsTags) {
            // Trimming comes before duplicates are removed: " t1" and "t1" become equal and go out
            // once.
            EXPECT_EQ(sent.value("tag_ids").toArray(), QJsonArray{"t1"}) << c.what;
        }
        if (c.in.isDirect) {
            EXPECT_EQ(sent.value("name").toString(), "") << c.what;
        }
    }
}

// No reply is scripted, since none of these calls may get as far as the client. Each row spoils
// one argument and expects the text for exactly that one.
TEST_F(ConversationRequests, OtherUseCasesRefuseBadInputWithoutARequest) {
    struct Case {
        std::function<QString()> run;
        const char *error;
    };
    auto text = [](auto result) { return result.errorMessage(); };
    // The action and subject type are matched with case, so "add" and "User" are refused. Names
    // and titles count as empty when nothing but spaces is left, in contrast to the name of a new
    // conversation. For pin, one message covers both ids, so it is tried with each of them
    // missing.
    const std::vector<Case> cases = {
        {[&] { return text(runTask(update.execute("", "x"))); }, "conversation_id is required"},
        {[&] { return text(runTask(update.execute("c1", "   "))); }, "Name cannot be empty"},
        {[&] { return text(runTask(remove.execute(""))); }, "conversation_id is required"},
        {[&] { return text(runTask(access.execute("ADD", "", "u", "user"))); }, "conversation_id is required"},
        {[&] { return text(runTask(access.execute("add", "c1", "u", "user"))); }, "action must be ADD or REMOVE"},
        {[&] { return text(runTask(access.execute("REMOVE", "c1", "u", "User"))); }, "subject_type must be user or tag"},
        {[&] { return text(runTask(access.execute("REMOVE", "c1", "", "tag"))); }, "subject_id is required"},
        {[&] { return text(runTask(createThread.execute({}, "c1", "", "T"))); }, "root_message_id is required for thread creation"},
        {[&] { return text(runTask(pin.execute("c1", ""))); }, "thread_id and conversation_id are required"},
        {[&] { return text(runTask(pin.execute("", "t1"))); }, "thread_id and conversation_id are required"},
        {[&] { return text(runTask(unpin.execute(""))); }, "thread_id is required"},
        {[&] { return text(runTask(retitle.execute("", "x"))); }, "thread_id is required"},
        {[&] { return text(runTask(retitle.execute("t1", " "))); }, "Название треда не может быть пустым"},
        {[&] { return text(runTask(threadData.execute(""))); }, "thread_id is required"},
    };
    for (const Case &c : cases) EXPECT_EQ(c.run(), c.error);
    // One check after the loop is enough: requests accumulate, so a single one sent by any row
    // would still be in the list.
    EXPECT_TRUE(client.requests().isEmpty());
}

// An exception from outside the API's own family gets the operation's prefix in front of its
// what() text, so "boom" becomes "Failed to load conversation members: boom". It comes back as a
// failed result, not as an exception thrown at the caller.
TEST_F(ConversationRequests, UnexpectedFailuresAreWrappedWithTheOperationsText) {
    client.setHandler("conversation.members", [](const auto &) -> QJsonObject { throw std::runtime_error("boom"); });
    EXPECT_EQ(runTask(members.execute("c1")).errorMessage(), "Failed to load conversation members: boom");
    client.setHandler("conversation.update", [](const auto &) -> QJsonObject { throw std::runtime_error("boom"); });
    EXPECT_EQ(runTask(update.execute("c1", "x")).errorMessage(), "Failed to update conversation: boom");
}
