/*
 * Checks how the invite repository turns calls into requests, replies into values and service
 * errors into typed exceptions. Member, link and join-request operations go through a fake
 * WebSocket client, which records requests and plays back scripted replies. The invite preview
 * travels over HTTP instead, so its tests run a local fake server and spin the event loop until
 * the pending call finishes. A manual clock drives the time-out test, so no real waiting is
 * needed. The last tests cover the redaction and encoding of the invite token.
 */
#include "core/config/api_config.h"
#include "core/exceptions/api_exception.h"
#include "core/logging/api_logger.h"
#include "data/repositories/invite_preview_request.h"
#include "data/repositories/space_invite_repository_impl.h"

#include "api_failure.h"
#include "async_helpers.h"
#include "fake_http_server.h"
#include "fake_websocket_client.h"
#include "json_helpers.h"
#include "manual_clock.h"
#include "test_config.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpServer>

#include <gtest/gtest.h>

using namespace vintorra;
using vintorra::testing::failureOf;
using vintorra::testing::FakeHttpServer;
using vintorra::testing::FakeWebSocketClient;
using vintorra::testing::jsonObject;
using vintorra::testing::ManualClock;
using vintorra::testing::Pending;
using vintorra::testing::runTask;
using vintorra::testing::spinUntil;

namespace {

// The repository is built from the client, logger and clock, so it has to stay the last member:
// C++ initialises members in declaration order. GoogleTest makes a new fixture object for each
// test, so replies scripted in one test do not reach the next.
class InviteRepositoryTest : public ::testing::Test {
protected:
    ManualClock clock;
    FakeWebSocketClient client;
    ApiLogger logger{LogLevel::error};
    SpaceInviteRepositoryImpl repo{client, ApiConfig{}, logger, clock};
};

// Used in failure messages, where the single-line form shows the payload that was really sent.
QString compactJson(const QJsonObject &object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace

// Payloads are compared as whole objects, so an extra key fails a row just as a missing or wrong
// one does. No reply is scripted, which means each call must also complete on the fake client's
// default answer.
TEST_F(InviteRepositoryTest, RequestsCarryExactlyTheirPayloadKeys) {
    struct Case {
        const char *name;
        std::function<void()> call;
        const char *type;
        const char *payload;
    };
    // The rows fix which inputs are altered before sending. The invitee address keeps its leading
    // space, while the label "  Team  " goes out as "Team" and a label of three spaces drops the
    // key. Zero and false are real values and are still sent, as with ttl_minutes 0 and enabled
    // false. Optional fields that are unset are left out, and a cursor is omitted both when it is
    // absent and when it is an empty string.
    const Case cases[] = {
        {"pending invitations", [&] { runTask(repo.getPendingInvitations()); }, "space.pending_invitations", "{}"},
        {"invite keeps the address as typed", [&] { runTask(repo.inviteMember("s1", " a@b.co")); }, "space.invite",
         R"({"space_id": "s1", "invitee_email": " a@b.co"})"},
        {"list links", [&] { runTask(repo.listInviteLinks("s1", "all", 500)); }, "space.invite_link.list",
         R"({"space_id": "s1", "status": "all", "limit": 500})"},
        {"generate with a trimmed label",
         [&] { runTask(repo.generateInviteLink({"s1", 0, true, {"t1"}, 0, true, QString("  Team  ")})); },
         "space.invite_link.generate",
         R"({"space_id": "s1", "ttl_minutes": 0, "require_approval": true, "tag_ids": ["t1"], "max_uses": 0,
             "is_default": true, "label": "Team"})"},
        {"generate with a blank label sends none",
         [&] { runTask(repo.generateInviteLink({"s1", 60, false, {}, 5, false, QString("   ")})); },
         "space.invite_link.generate",
         R"({"space_id": "s1", "ttl_minutes": 60, "require_approval": false, "tag_ids": [], "max_uses": 5,
             "is_default": false})"},
        {"revoke", [&] { runTask(repo.revokeInviteLink("s1", "l1")); }, "space.invite_link.revoke",
         R"({"space_id": "s1", "link_id": "l1"})"},
        {"update only enabled", [&] { runTask(repo.updateInviteLink({"s1", "l1", {}, {}, false})); },
         "space.invite_link.update", R"({"space_id": "s1", "link_id": "l1", "enabled": false})"},
        {"update rules", [&] { runTask(repo.updateInviteLink({"s1", "l1", true, QStringList{"t1"}, {}})); },
         "space.invite_link.update",
         R"({"space_id": "s1", "link_id": "l1", "require_approval": true, "tag_ids": ["t1"]})"},
        {"allow links", [&] { runTask(repo.updateAllowInviteLinks("s1", false)); }, "space.allow_invite_links.update",
         R"({"space_id": "s1", "allow": false})"},
        {"requests without cursor", [&] { runTask(repo.listJoinRequests("s1", "pending", 50, std::nullopt)); },
         "space.join_request.list", R"({"space_id": "s1", "status": "pending", "limit": 50})"},
        {"requests with an empty cursor", [&] { runTask(repo.listJoinRequests("s1", "pending", 50, QString())); },
         "space.join_request.list", R"({"space_id": "s1", "status": "pending", "limit": 50})"},
        {"requests with a cursor", [&] { runTask(repo.listJoinRequests("s1", "pending", 50, QString("abc"))); },
         "space.join_request.list", R"({"space_id": "s1", "status": "pending", "limit": 50, "cursor": "abc"})"},
        {"approve", [&] { runTask(repo.approveJoinRequest("s1", "r1")); }, "space.join_request.approve",
         R"({"space_id": "s1", "request_id": "r1"})"},
        {"reject sends no reason", [&] { runTask(repo.rejectJoinRequest("s1", "r1")); }, "space.join_request.reject",
         R"({"space_id": "s1", "request_id": "r1"})"},
        {"bulk", [&] { runTask(repo.bulkApproveJoinRequests("s1", {"r1", "r2"})); }, "space.join_request.bulk_approve",
         R"({"space_id": "s1", "request_ids": ["r1", "r2"]})"},
        {"join", [&] { runTask(repo.joinInviteLink("tok")); }, "space.invite_link.join", R"({"token": "tok"})"},
        {"request join", [&] { runTask(repo.requestInviteJoin("tok")); }, "space.invite_link.request_join",
         R"({"token": "tok"})"},
        {"cancel", [&] { runTask(repo.cancelInviteJoinRequest("r1")); }, "space.invite_link.cancel_request",
         R"({"request_id": "r1"})"},
    };
    for (const auto &c : cases) {
        // Without this reset, types that occur in several rows, such as space.invite_link.update,
        // would be counted again and the check for exactly one request would fail from their
        // second row on.
        client.clearRequests();
        c.call();
        // Has to be an ASSERT, because the next line takes the first element of the list and that
        // is not allowed on an empty one.
        ASSERT_EQ(client.count(c.type), 1) << c.name;
        const auto request = client.requestsOf(c.type).first();
        EXPECT_EQ(request.timeout, 45s) << c.name;
        // A request without a payload is read as {} here, so the pending invitations row accepts
        // either an absent or an empty payload.
        EXPECT_EQ(request.payload.value_or(QJsonObject{}), jsonObject(c.payload))
            << c.name << " sent " << compactJson(request.payload.value_or(QJsonObject{})).toStdString();
    }
}

// The invite-link family's errors keep the service's code as the message; the holders compare it.
TEST_F(InviteRepositoryTest, InviteLinkErrorsKeepTheServiceCode) {
    // Maps one service error string to the exception kind and message that the caller must see.
    struct Case {
        const char *error;
        const char *kind;
        const char *message;
    };
    // Three permission phrases share one rewritten text, while the other rows pass the service's
    // string through unchanged. Matching is exact and case-sensitive: "link_revoked" becomes a
    // ValidationException, but "Link_revoked" falls through to UnknownApiException. Known-looking
    // codes such as "link_not_found" are expected in that fallback too, so moving them to another
    // kind changes this contract.
    const Case cases[] = {
        {"unauthorized", "PermissionException", "Insufficient permissions to join invite link space"},
        {"insufficient permissions", "PermissionException", "Insufficient permissions to join invite link space"},
        {"permission denied", "PermissionException", "Insufficient permissions to join invite link space"},
        {"rate limit exceeded", "RateLimitException", "rate limit exceeded"},
        {"approval_required", "ValidationException", "approval_required"},
        {"approval_not_required", "ValidationException", "approval_not_required"},
        {"link_revoked", "ValidationException", "link_revoked"},
        {"link_expired", "ValidationException", "link_expired"},
        {"link_exhausted", "ValidationException", "link_exhausted"},
        {"pending_limit_exceeded", "ValidationException", "pending_limit_exceeded"},
        {"allow must be a boolean", "ValidationException", "allow must be a boolean"},
        {"link_not_found", "UnknownApiException", "link_not_found"},
        {"link_disabled", "UnknownApiException", "link_disabled"},
        {"space not found", "UnknownApiException", "space not found"},
        {"Link_revoked", "UnknownApiException", "Link_revoked"},
        {"something new", "UnknownApiException", "something new"},
    };
    for (const auto &c : cases) {
        client.replyError("space.invite_link.join", c.error);
        const auto failure = failureOf(repo.joinInviteLink("tok"));
        // Stops the test when the call did not fail, since the checks below dereference the
        // pointer.
        ASSERT_TRUE(failure) << c.error;
        EXPECT_EQ(failure->kindName(), c.kind) << c.error;
        EXPECT_EQ(failure->message(), QString::fromUtf8(c.message)) << c.error;
    }
    // The table compares kind and message; the code is checked here for one permission phrase. The
    // code stays "permission_denied" even though the service said "unauthorized".
    client.replyError("space.invite_link.join", "unauthorized");
    EXPECT_EQ(failureOf(repo.joinInviteLink("tok"))->code(), QString("permission_denied"));
}

// Sending an email invite and reading pending invitations each have their own error mapping, apart
// from the one for invite links. The user-facing texts are compared word for word, including the
// limits of 250 and 150 in them.
TEST_F(InviteRepositoryTest, EmailInviteAndPendingInvitationErrorsHaveTheirOwnTexts) {
    struct Case {
        const char *type;
        const char *error;
        const char *kind;
        const char *message;
    };
    // The "link_revoked" row shows that the mappings are separate: joining a link turns that
    // string into a ValidationException, whereas here it has no entry and ends as
    // UnknownApiException with the raw text. "user email not found" takes the same fallback for
    // pending invitations.
    const Case cases[] = {
        {"space.invite", "email verification required", "ValidationException",
         "Для приглашения участников необходимо подтвердить email"},
        {"space.invite", "permission denied", "PermissionException", "Insufficient permissions to invite member space"},
        {"space.invite", "daily invite limit exceeded", "RateLimitException", "Превышен дневной лимит приглашений (250)"},
        {"space.invite", "daily email limit exceeded", "RateLimitException",
         "Превышен дневной лимит email приглашений (150)"},
        {"space.invite", "already member", "ValidationException", "Пользователь уже является участником этого пространства"},
        {"space.invite", "already invited", "ValidationException", "Пользователь уже приглашен в это пространство"},
        {"space.invite", "link_revoked", "UnknownApiException", "link_revoked"},
        {"space.pending_invitations", "authentication required", "PermissionException", "Authentication required"},
        {"space.pending_invitations", "user email not found", "UnknownApiException", "user email not found"},
    };
    for (const auto &c : cases) {
        client.replyError(c.type, c.error);
        // The type picks the operation, with everything other than space.invite going to
        // getPendingInvitations. A row for a third type would need its own branch, or the scripted
        // error would never be requested.
        const auto failure = QString(c.type) == "space.invite" ? failureOf(repo.inviteMember("s1", "a@b.co"))
                                                              : failureOf(repo.getPendingInvitations());
        ASSERT_TRUE(failure) << c.error;
        EXPECT_EQ(failure->kindName(), c.kind) << c.error;
        EXPECT_EQ(failure->message(), QString::fromUtf8(c.message)) << c.error;
    }
}

// A reply that lacks its record is not an error. Operations that return a record give an empty
// optional, and the others fall back to a value the caller can use.
TEST_F(InviteRepositoryTest, RepliesWithoutTheirRecordReadAsNoneOrTheSentValue) {
    EXPECT_FALSE(runTask(repo.revokeInviteLink("s1", "l1")).has_value());
    EXPECT_FALSE(runTask(repo.updateInviteLink({"s1", "l1", {}, {}, true})).has_value());
    EXPECT_FALSE(runTask(repo.approveJoinRequest("s1", "r1")).has_value());
    EXPECT_FALSE(runTask(repo.cancelInviteJoinRequest("r1")).has_value());
    // A link of the wrong JSON kind, here a list, counts as missing and does not raise a failure.
    client.replyWith("space.invite_link.revoke", jsonObject(R"({"link": [1]})"));
    EXPECT_FALSE(runTask(repo.revokeInviteLink("s1", "l1")).has_value());
    // Both values are tried because the result falls back to the flag that was sent; a fixed
    // default would pass one of these two lines and fail the other.
    EXPECT_FALSE(runTask(repo.updateAllowInviteLinks("s1", false)));
    EXPECT_TRUE(runTask(repo.updateAllowInviteLinks("s1", true)));
    // With no status in the reply, an invitation is reported as "pending".
    EXPECT_EQ(runTask(repo.inviteMember("s1", "a@b.co")), "pending");
    // The counterpart to the empty results above: a proper link object must be read, so a method
    // that returned nothing in all cases would fail here.
    client.replyWith("space.invite_link.revoke", jsonObject(R"({"link": {"id": "l1", "status": "revoked", "is_default": true}})"));
    const auto revoked = runTask(repo.revokeInviteLink("s1", "l1"));
    ASSERT_TRUE(revoked.has_value());
    EXPECT_EQ(revoked->status, "revoked");
    EXPECT_TRUE(revoked->isDefault);
}

// When a reply arrives but its fields have the wrong JSON kind, the failure must say which
// operation was running. Just the prefix is compared, which leaves the parser's detail after it
// free to change.
TEST_F(InviteRepositoryTest, ShapeFailuresCarryTheOperationsFailureText) {
    struct Case {
        const char *type;
        const char *payload;
        std::function<std::shared_ptr<const ApiException>()> call;
        const char *prefix;
    };
    // Reading is strict. One number among the invitations fails the whole list, and max_uses sent
    // as the string "10" is not converted to a number. An error field that is not a string is also
    // a shape failure, not a service error.
    const Case cases[] = {
        {"space.pending_invitations", R"({"invitations": [{"invitation_id": "i"}, 5]})",
         [&] { return failureOf(repo.getPendingInvitations()); }, "Failed to get pending invitations: "},
        {"space.invite_link.list", R"({"links": [{"id": "l", "max_uses": "10"}]})",
         [&] { return failureOf(repo.listInviteLinks("s1", "all", 500)); }, "Failed to list invite links: "},
        {"space.join_request.approve", R"({"error": 5})",
         [&] { return failureOf(repo.approveJoinRequest("s1", "r1")); }, "Failed to approve join request: "},
        {"space.invite_link.join", R"({"status": 1})", [&] { return failureOf(repo.joinInviteLink("t")); },
         "Failed to join invite link: "},
    };
    for (const auto &c : cases) {
        client.replyWith(c.type, jsonObject(c.payload));
        const auto failure = c.call();
        ASSERT_TRUE(failure) << c.type;
        EXPECT_EQ(failure->kindName(), "UnknownApiException") << c.type;
        EXPECT_TRUE(failure->message().startsWith(c.prefix)) << failure->message().toStdString();
    }
}

namespace {

// Runs the preview call against a real local HTTP server. Members are destroyed in reverse order,
// so the pending call goes first, then the repository, and after them the config, logger, client,
// clock and server they may still use. Keep that order when adding members.
class InvitePreviewTest : public ::testing::Test {
protected:
    // Points the config at the port the fake server got, which is known once that member has been
    // constructed.
    InvitePreviewTest() { config = vintorra::testing::loopbackConfig(QStringLiteral("ws://127.0.0.1:%1/ws").arg(server.port())); }

    // The fixture owns the returned call. Starting another one replaces it, so a pointer from an
    // earlier start must not be used afterwards.
    Pending<SpaceInvitePreview> *start(const QString &token) {
        pending = std::make_unique<Pending<SpaceInvitePreview>>(repository().previewInviteLink(token));
        return pending.get();
    }
    // Built on first use and then reused, which gives a test the chance to change config before
    // the repository is created from it.
    SpaceInviteRepositoryImpl &repository() {
        if (!repo) repo = std::make_unique<SpaceInviteRepositoryImpl>(client, config, logger, clock);
        return *repo;
    }
    // Runs one preview to its end and hands back its exception, or an empty pointer when it
    // succeeded. The exception is cloned because the caught object does not outlive the handler.
    // EXPECT is used because GoogleTest's ASSERT macros cannot return from a function with a
    // result.
    std::shared_ptr<const ApiException> failureFor(const QString &token) {
        start(token);
        EXPECT_TRUE(spinUntil([&] { return pending->done(); }));
        try {
            pending->value();
        } catch (const ApiException &e) {
            return e.clone();
        }
        return {};
    }

    FakeHttpServer server;
    ManualClock clock;
    FakeWebSocketClient client;
    ApiLogger logger{LogLevel::error};
    ApiConfig config;
    std::unique_ptr<SpaceInviteRepositoryImpl> repo;
    std::unique_ptr<Pending<SpaceInvitePreview>> pending;
};

} // namespace

// Covers how the HTTP status and body together decide between a preview and an exception. The
// message column has two uses: for a row without a kind it holds the expected preview status,
// otherwise the exception's message.
TEST_F(InvitePreviewTest, StatusTable) {
    struct Case {
        const char *name;
        int status;
        QByteArray body;
        FakeHttpServer::Headers headers;
        const char *kind;  // nullptr: a preview
        const char *message;
        const char *code;
    };
    // A 404 gives a "not_found" preview whatever its body, and so does an empty 200. A 200 with
    // unusable content is an UnknownApiException. Of the other statuses, 429 is a rate limit, the
    // remaining 4xx rows are validation failures and the 5xx rows are server failures, each with
    // the status as its code. The body's error field comes before message, so the 410 row yields
    // "gone" and not "m"; an empty body falls back to a fixed text.
    const Case cases[] = {
        {"404 empty", 404, "", {}, nullptr, "not_found", nullptr},
        {"404 that is not JSON", 404, "<html>Not Found</html>", {}, nullptr, "not_found", nullptr},
        {"200 empty", 200, "", {}, nullptr, "not_found", nullptr},
        {"200 active", 200, R"({"status": "active", "space": {"name": "Дизайн"}})", {}, nullptr, "active", nullptr},
        {"200 array", 200, "[1]", {}, "UnknownApiException", "Expected JSON object, got array", nullptr},
        {"200 text", 200, "\"x\"", {}, "UnknownApiException", "Expected JSON object, got string", nullptr},
        {"200 not JSON", 200, "{oops", {}, "UnknownApiException", "Failed to load invite preview", nullptr},
        {"200 wrong field kind", 200, R"({"status": 5})", {}, "UnknownApiException", "Failed to load invite preview", nullptr},
        {"403 message", 403, R"({"message": "Forbidden here"})", {}, "ValidationException", "Forbidden here", "403"},
        {"400 empty", 400, "", {}, "ValidationException", "Invite preview failed", "400"},
        {"410 error beats message", 410, R"({"error": "gone", "message": "m"})", {}, "ValidationException", "gone", "410"},
        {"503 error", 503, R"({"error": "maintenance"})", {}, "ServerException", "maintenance", "503"},
        {"502 empty", 502, "", {}, "ServerException", "Bad gateway", "502"},
        {"429 retry after", 429, "", {{"Retry-After", "30"}}, "RateLimitException", "Too many requests. Retry after 30s.", "429"},
    };
    for (const auto &c : cases) {
        // The same path is routed again for each row, so every pass gets its own answer from one
        // server and one repository.
        server.route("GET", "/api/space/invite/tok123", {c.status, c.headers, c.body});
        start("tok123");
        ASSERT_TRUE(spinUntil([&] { return pending->done(); })) << c.name;
        // Preview rows end here. Checking failed() first matters, because value() would throw out
        // of the test if the call had failed.
        if (!c.kind) {
            ASSERT_FALSE(pending->failed()) << c.name;
            EXPECT_EQ(pending->value().status, c.message) << c.name;
            continue;
        }
        try {
            pending->value();
            ADD_FAILURE() << c.name << ": no failure";
        } catch (const ApiException &e) {
            EXPECT_EQ(e.kindName(), c.kind) << c.name;
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message)) << c.name;
            // A null code means that the row does not check it, not that the exception must have
            // none.
            if (c.code) {
                EXPECT_EQ(e.code(), QString(c.code)) << c.name;
            }
        }
    }
    // The first recorded request is enough, as the rows differ just in the answer. The preview
    // asks for JSON and carries no authorization header.
    const auto request = server.requestsTo("/api/space/invite/tok123").first();
    EXPECT_EQ(request.header("accept"), "application/json");
    EXPECT_TRUE(request.header("authorization").isEmpty());
}

TEST_F(InvitePreviewTest, AStalledServerTimesOutOnTheClock) {
    // The server takes the request but leaves it unanswered, so the wait can end only through the
    // repository's own time-out.
    server.hold("GET", "/api/space/invite/tok123");
    start("tok123");
    ASSERT_TRUE(spinUntil([&] { return server.heldCount() == 1; }));
    // The request's wait starts when the client hears that its request went out, which may come a
    // little after the server holds it (and a connection wait, shorter, runs until then): so the
    // clock moves a second at a time, and the answer must come one request time-out after the
    // start, never sooner, and not two later.
    std::chrono::seconds waited{0};
    // The 90 s bound ends the loop even if no time-out comes. If the request's wait began after 2
    // s of clock time, for example, the call would finish at about 47 s, inside the accepted
    // range.
    while (!pending->done() && waited < 90s) {
        clock.advance(1s);
        waited += 1s;
        // Lets queued Qt events run between steps, so that a time-out that has come due can reach
        // the pending call before the clock moves again.
        vintorra::testing::pumpEvents();
    }
    // Gives a result that is still on its way a last chance to arrive without moving the clock
    // further.
    ASSERT_TRUE(spinUntil([&] { return pending->done(); }));
    EXPECT_GE(waited, 45s) << "timed out before the request time-out";
    EXPECT_LT(waited, 90s);
    try {
        pending->value();
        ADD_FAILURE() << "no failure";
    } catch (const ApiException &e) {
        EXPECT_EQ(e.kindName(), "NetworkException");
        EXPECT_EQ(e.message(), "Invite preview timed out");
    }
    server.release("GET", "/api/space/invite/tok123");
}

// Changing wsUrl alone is enough to redirect the preview, so its HTTP address must follow from the
// WebSocket address.
TEST_F(InvitePreviewTest, ARefusedConnectionIsANetworkFailure) {
    // Listening without a port lets the system choose a free one. Closing the socket again leaves
    // a port number on which nothing should be listening, so the connection is refused.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    // Must come before failureFor, which creates the repository from config on its first call.
    config.wsUrl = QStringLiteral("ws://127.0.0.1:%1/ws").arg(closed.serverPort());
    closed.close();
    const auto failure = failureFor("tok123");
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kindName(), "NetworkException");
    EXPECT_EQ(failure->message(), "The server is currently unavailable. Please try again later.");
}

// The token has to reach the server complete but must not appear whole in the log, neither in the
// request path nor inside an error text the server sends back.
TEST_F(InvitePreviewTest, TheTokenTravelsWholeButIsLoggedRedacted) {
    const QString token = QStringLiteral("abcdEFGH1234wxyz");
    // A separate repository with a debug-level logger is needed, because the fixture's logger is
    // set to error and the log lines under test could be filtered out.
    ApiLogger verbose{LogLevel::debug};
    SpaceInviteRepositoryImpl talkative{client, config, verbose, clock};
    struct Case {
        int status;
        QByteArray body;
        const char *logged;
    };
    // The first row puts the token inside the server's own error text, so redaction has to work on
    // free text as well as on the path. The second takes the route where the body cannot be
    // parsed.
    const Case cases[] = {
        {500, R"({"error": "token abcdEFGH1234wxyz is broken"})", "error=token abcd...wxyz is broken"},
        {200, "{oops", "Failed to load invite preview"},
    };
    for (const auto &c : cases) {
        server.route("GET", "/api/space/invite/" + token, {c.status, {}, c.body});
        ::testing::internal::CaptureStdout();
        Pending<SpaceInvitePreview> call(talkative.previewInviteLink(token));
        ASSERT_TRUE(spinUntil([&] { return call.done(); }));
        // Capturing ends before the checks, so their failure output goes to the real stdout and
        // does not mix with the log.
        const QString printed = QString::fromStdString(::testing::internal::GetCapturedStdout());
        EXPECT_TRUE(call.failed());
        EXPECT_TRUE(printed.contains(c.logged)) << printed.toStdString();
        EXPECT_TRUE(printed.contains("/api/space/invite/abcd...wxyz")) << printed.toStdString();
        EXPECT_FALSE(printed.contains(token)) << printed.toStdString();
    }
    // One request per row on the full path shows that shortening the token affects the log and not
    // the request.
    EXPECT_EQ(server.requestsTo("/api/space/invite/" + token).size(), 2);
}

TEST(InvitePreviewRedaction, TokensAndTexts) {
    struct Case {
        const char *token;
        const char *redacted;
    };
    // Surrounding spaces are cut before the length is judged. Up to eight characters the token is
    // hidden entirely, as four from each end would reveal it all; from nine on, the first and last
    // four remain, so "abcdefghi" becomes "abcd...fghi".
    const Case cases[] = {
        {"", "<empty>"}, {"   ", "<empty>"}, {"ab", "***"}, {"abcdefgh", "***"},
        {"abcdefghi", "abcd...fghi"}, {" abcdefghijkl ", "abcd...ijkl"},
    };
    for (const auto &c : cases) EXPECT_EQ(InvitePreviewRequest::redactInviteToken(c.token), c.redacted) << c.token;
    // The token is trimmed before the search, so it is found despite its leading space, and both
    // occurrences are replaced.
    EXPECT_EQ(InvitePreviewRequest::redactText("bad abcdefghijkl here, abcdefghijkl", " abcdefghijkl"),
              "bad abcd...ijkl here, abcd...ijkl");
    // An empty token must leave the text as it is, not match at every position.
    EXPECT_EQ(InvitePreviewRequest::redactText("nothing", ""), "nothing");
    // The slash has to become %2F, or the token would split into two path segments. The é is
    // encoded as its two UTF-8 bytes, %C3%A9, while ~*'()! stay as they are.
    EXPECT_EQ(InvitePreviewRequest::encodeToken("a b/c~d*'()!é"), "a%20b%2Fc~d*'()!%C3%A9");
}
