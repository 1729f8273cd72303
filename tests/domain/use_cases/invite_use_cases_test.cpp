/*
 * Runs the invite use cases through the real repository over an in-memory WebSocket client, so
 * both the input checks and the frames built from accepted input are tested. A refused call must
 * return its message and leave the client's request list empty. An accepted one is looked up in
 * that list by its frame type and its payload compared. Nothing here scripts a reply, and the
 * client's default answer is enough for a success.
 */
#include "core/config/api_config.h"
#include "core/logging/api_logger.h"
#include "data/repositories/space_invite_repository_impl.h"
#include "domain/use_cases/invites/invite_use_cases.h"

#include "async_helpers.h"
#include "fake_websocket_client.h"
#include "json_helpers.h"
#include "manual_clock.h"

#include <gtest/gtest.h>

using namespace vintorra;
using vintorra::testing::FakeWebSocketClient;
using vintorra::testing::jsonObject;
using vintorra::testing::ManualClock;
using vintorra::testing::runTask;

namespace {

// The repository is the last member because it takes the client, logger and clock by reference,
// and members are built in the order written.
class InviteUseCaseTest : public ::testing::Test {
protected:
    // The failure's message, or "" on success; the number of frames sent is in `client`.
    template <typename T>
    QString outcome(QCoro::Task<Result<T>> task) {
        // Runs the task to its end, so the frames it sends are in the client's list when this
        // returns. The template lets use cases with different value types share one table.
        const Result<T> result = runTask(std::move(task));
        return result.isFailure() ? result.error().message() : QString();
    }

    ManualClock clock;
    FakeWebSocketClient client;
    ApiLogger logger{LogLevel::error};
    SpaceInviteRepositoryImpl repo{client, ApiConfig{}, logger, clock};
};

// Gives distinct ids counted from zero: a count of 3 yields r0, r1 and r2.
QStringList manyRequestIds(int count) {
    QStringList ids;
    for (int i = 0; i < count; ++i) ids << QStringLiteral("r%1").arg(i);
    return ids;
}

} // namespace

TEST_F(InviteUseCaseTest, ChecksRefuseWithoutSending) {
    InviteMemberUseCase invite(repo);
    GenerateSpaceInviteLinkUseCase generate(repo);
    UpdateSpaceInviteLinkUseCase update(repo);
    BulkApproveSpaceJoinRequestsUseCase bulk(repo);
    PreviewSpaceInviteLinkUseCase preview(repo);
    JoinSpaceInviteLinkUseCase join(repo);
    CancelSpaceInviteJoinRequestUseCase cancel(repo);
    ApproveSpaceJoinRequestUseCase approve(repo);
    RevokeSpaceInviteLinkUseCase revoke(repo);
    ListSpaceInviteLinksUseCase list(repo);
    // The name labels a failing row, and the call is deferred so that each row runs on its own
    // inside the loop.
    struct Case {
        const char *name;
        std::function<QString()> run;
        const char *message;
    };
    // The generate rows fill a parameter struct by position: the second value is the lifetime, the
    // fourth the tag list and the fifth the number of uses. A tag or request id of blanks only
    // counts as empty, and one such entry refuses the whole list, as with "a" and " ".
    const Case cases[] = {
        {"invite, no space", [&] { return outcome(invite.execute("", "a@b.co")); }, "Space ID cannot be empty"},
        {"invite, no address", [&] { return outcome(invite.execute("s", "")); }, "Email is required"},
        {"invite, leading blank", [&] { return outcome(invite.execute("s", " a@b.co")); }, "Invalid email address"},
        {"invite, non-ASCII local part", [&] { return outcome(invite.execute("s", "ё@b.co")); }, "Invalid email address"},
        {"invite, one-letter top level", [&] { return outcome(invite.execute("s", "a@b.c")); }, "Invalid email address"},
        {"generate, negative TTL", [&] { return outcome(generate.execute({"s", -1, true, {}, 0, false, {}})); },
         "TTL cannot be negative"},
        {"generate, negative uses", [&] { return outcome(generate.execute({"s", 0, true, {}, -1, false, {}})); },
         "Max uses cannot be negative"},
        {"generate, blank tag", [&] { return outcome(generate.execute({"s", 0, true, {"t", " "}, 0, false, {}})); },
         "Tag IDs cannot be empty"},
        {"update, no link", [&] { return outcome(update.execute({"s", "", {}, {}, true})); },
         "Space ID and link ID are required"},
        {"update, blank tag", [&] { return outcome(update.execute({"s", "l", {}, QStringList{""}, {}})); },
         "Tag IDs cannot be empty"},
        {"bulk, a blank id", [&] { return outcome(bulk.execute("s", {"a", " "})); }, "Request IDs are required"},
        {"bulk, none", [&] { return outcome(bulk.execute("s", {})); }, "Request IDs are required"},
        {"bulk, 51", [&] { return outcome(bulk.execute("s", manyRequestIds(51))); },
         "Cannot approve more than 50 requests at once"},
        {"preview, blanks", [&] { return outcome(preview.execute("   ")); }, "Invite token cannot be empty"},
        {"join, blanks", [&] { return outcome(join.execute(" ")); }, "Invite token cannot be empty"},
        {"cancel, blanks", [&] { return outcome(cancel.execute("  ")); }, "Request ID cannot be empty"},
        {"approve, no request", [&] { return outcome(approve.execute("s", "")); }, "Space ID and request ID are required"},
        {"revoke, no space", [&] { return outcome(revoke.execute("", "l")); }, "Space ID and link ID are required"},
        {"list, no space", [&] { return outcome(list.execute("")); }, "Space ID cannot be empty"},
    };
    for (const auto &c : cases) {
        // The expected texts are narrow strings and have to be decoded as UTF-8 before they can
        // equal a QString.
        EXPECT_EQ(c.run(), QString::fromUtf8(c.message)) << c.name;
        EXPECT_TRUE(client.requests().isEmpty()) << c.name;
        // Keeps a frame sent by one faulty row from making all later rows fail as well.
        client.clearRequests();
    }
}

// Covers the accepted side of the limits and the changes made to the input before it is sent.
TEST_F(InviteUseCaseTest, AcceptedInputIsSentAsTheServiceExpectsIt) {
    InviteMemberUseCase invite(repo);
    BulkApproveSpaceJoinRequestsUseCase bulk(repo);
    JoinSpaceInviteLinkUseCase join(repo);
    GenerateSpaceInviteLinkUseCase generate(repo);
    ListSpaceJoinRequestsUseCase requests(repo);

    EXPECT_EQ(outcome(invite.execute("s", "first.last+tag@mail.sub.example.com")), "");
    // Fifty is the largest batch allowed; 51 is refused in the test above. The payload is then
    // counted to show that no id was lost on the way.
    EXPECT_EQ(outcome(bulk.execute("s", manyRequestIds(50))), "");
    EXPECT_EQ(client.requestsOf("space.join_request.bulk_approve").first().payload->value("request_ids").toArray().size(), 50);
    EXPECT_EQ(outcome(join.execute("  tok  ")), "");
    // The blanks around the token are gone from the frame. The comparison is of the whole payload,
    // so an additional field would fail it too.
    EXPECT_EQ(client.requestsOf("space.invite_link.join").first().payload, jsonObject(R"({"token": "tok"})"));
    // Zero is accepted for both the lifetime and the number of uses; only negative values are
    // refused.
    EXPECT_EQ(outcome(generate.execute({"s", 0, false, {}, 0, false, {}})), "");
    EXPECT_EQ(outcome(requests.execute("s", std::nullopt)), "");
    // With no status given, the request asks for pending ones and carries a limit of 50.
    EXPECT_EQ(client.requestsOf("space.join_request.list").first().payload,
              jsonObject(R"({"space_id": "s", "status": "pending", "limit": 50})"));
}
