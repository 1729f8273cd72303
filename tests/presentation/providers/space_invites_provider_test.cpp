/*
 * Exercises the state held for a space's invite links and join requests as command replies, bus
 * events and reloads change it. Each test starts with three links and two requests already loaded
 * for s1. It then scripts or holds a reply, runs a command or emits an event, and reads the
 * derived lists, pumping the event loop where work is left queued. A command wrapped in Pending
 * stays unfinished while its reply is held, which lets a test look at the state in between.
 */
#include "core/config/api_config.h"
#include "core/events/event_bus.h"
#include "core/logging/api_logger.h"
#include "data/repositories/space_invite_repository_impl.h"
#include "domain/events/connection_events.h"
#include "domain/events/space_events.h"
#include "domain/use_cases/invites/invite_use_cases.h"
#include "presentation/providers/invites/space_invites_provider.h"

#include "async_helpers.h"
#include "fake_websocket_client.h"
#include "json_helpers.h"
#include "manual_clock.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace vintorra;
using vintorra::testing::FakeWebSocketClient;
using vintorra::testing::jsonObject;
using vintorra::testing::ManualClock;
using vintorra::testing::Pending;
using vintorra::testing::pumpEvents;
using vintorra::testing::runTask;

namespace {

// The holder over the real repository and use cases, with the service scripted per request type.
class InvitesHolderTest : public ::testing::Test {
protected:
    // The replies are scripted before the load that uses them. Fields left out matter: d1 and c1
    // carry no status and count as active, and r1 and r2 without one count as pending.
    InvitesHolderTest() {
        client.replyWith("space.invite_link.list", jsonObject(R"({"links": [
            {"id": "d1", "space_id": "s1", "is_default": true, "label": "Main", "url": "https://q/i/d1", "require_approval": true},
            {"id": "c1", "space_id": "s1", "label": "Campaign", "url": "https://q/i/c1"},
            {"id": "old", "space_id": "s1", "status": "revoked"}]})"));
        client.replyWith("space.join_request.list", jsonObject(R"({"requests": [
            {"id": "r1", "space_id": "s1", "display_name": "Ann"},
            {"id": "r2", "space_id": "s1", "display_name": "Bob"}]})"));
        runTask(holder.loadForSpace("s1"));
    }

    QStringList linkIds() const {
        QStringList ids;
        for (const auto &link : holder.links()) ids << link.id;
        return ids;
    }
    QStringList requestIds() const {
        QStringList ids;
        for (const auto &request : holder.requests()) ids << request.id;
        return ids;
    }

    ManualClock clock;
    FakeWebSocketClient client;
    ApiLogger logger{LogLevel::error};
    EventBus bus;
    SpaceInviteRepositoryImpl repo{client, ApiConfig{}, logger, clock};
    ListSpaceInviteLinksUseCase listLinks{repo};
    ListSpaceJoinRequestsUseCase listRequests{repo};
    GenerateSpaceInviteLinkUseCase generate{repo};
    RevokeSpaceInviteLinkUseCase revoke{repo};
    UpdateSpaceInviteLinkUseCase update{repo};
    UpdateAllowInviteLinksUseCase allow{repo};
    ApproveSpaceJoinRequestUseCase approve{repo};
    RejectSpaceJoinRequestUseCase reject{repo};
    BulkApproveSpaceJoinRequestsUseCase bulk{repo};
    // Built after everything it refers to and destroyed before it. The constructor body can
    // already load through it, because members are complete before that body runs.
    SpaceInvitesProvider holder{bus, {listLinks, listRequests, generate, revoke, update, allow, approve, reject, bulk}, clock};
};

} // namespace

TEST_F(InvitesHolderTest, DerivedListsSplitDefaultActiveAndArchive) {
    ASSERT_TRUE(holder.defaultLink());
    EXPECT_EQ(holder.defaultLink()->id, "d1");
    ASSERT_EQ(holder.activeCustomLinks().size(), 1);
    EXPECT_EQ(holder.activeCustomLinks().first().id, "c1");
    ASSERT_EQ(holder.archivedLinks().size(), 1);
    EXPECT_EQ(holder.pendingRequestsCount(), 2);
}

// A reply that lacks its record must not replace what is known with a blank placeholder.
TEST_F(InvitesHolderTest, RepliesWithoutTheirRecordApplyTheSentChange) {
    // The false becomes the status disabled. It is applied to the d1 already held, whose url and
    // label stay from the load.
    ASSERT_TRUE(runTask(holder.updateDefaultLinkSettings("d1", "s1", false, std::nullopt, std::nullopt)));
    ASSERT_TRUE(holder.defaultLink());
    EXPECT_EQ(holder.defaultLink()->status, "disabled");
    EXPECT_EQ(holder.defaultLink()->url, "https://q/i/d1");
    EXPECT_EQ(holder.defaultLink()->label, QString("Main"));

    client.replyWith("space.join_request.approve", QJsonObject{});
    ASSERT_TRUE(runTask(holder.approveRequest("s1", "r1")));
    EXPECT_EQ(requestIds(), QStringList{"r2"});
    EXPECT_EQ(holder.requests().first().displayLabel(), "Bob");

    // c1 joins old in the archive, which makes two, and keeps its label, so revoking changes the
    // record rather than removing it.
    ASSERT_TRUE(runTask(holder.revokeLink("s1", "c1")));
    EXPECT_EQ(holder.archivedLinks().size(), 2);
    EXPECT_EQ(holder.archivedLinks().first().label, QString("Campaign"));

    // A new link has no earlier record to fall back on, and its id and url come from the service,
    // so the holder asks for the list. Requests are cleared below to leave the constructor's load
    // out of the count.
    const qsizetype before = holder.links().size();
    client.replyWith("space.invite_link.generate", QJsonObject{});
    client.clearRequests();
    ASSERT_TRUE(runTask(holder.generateLink("s1", QString("x"), 0, 0, true, {})));
    EXPECT_EQ(holder.links().size(), before) << "no empty link is listed";
    pumpEvents();
    EXPECT_EQ(client.count("space.invite_link.list"), 1) << "the list is asked for instead";
}

TEST_F(InvitesHolderTest, ASpaceHasOneDefaultLink) {
    client.replyWith("space.invite_link.generate",
                     jsonObject(R"({"link": {"id": "d2", "space_id": "s1", "is_default": true, "url": "https://q/i/d2"}})"));
    bus.emit(SpaceInviteLinkCreatedEvent(SpaceInviteLink::fromJson(
        jsonObject(R"({"id": "d3", "space_id": "s1", "is_default": true, "url": "https://q/i/d3"})"))));
    pumpEvents();
    // Counts over the full list, because defaultLink gives one link at most and would not show a
    // second default.
    int defaults = 0;
    for (const auto &link : holder.links()) defaults += link.isDefault ? 1 : 0;
    EXPECT_EQ(defaults, 1);
    EXPECT_EQ(holder.defaultLink()->id, "d3");
}

TEST_F(InvitesHolderTest, RecreatingRetiresTheOldDefaultAndKeepsItsRules) {
    // The revoked d1 still comes back marked is_default, so that mark alone must not make it the
    // current default.
    client.replyWith("space.invite_link.revoke", jsonObject(R"({"link": {"id": "d1", "space_id": "s1", "status": "revoked", "is_default": true}})"));
    client.replyWith("space.invite_link.generate",
                     jsonObject(R"({"link": {"id": "d2", "space_id": "s1", "is_default": true, "url": "https://q/i/d2"}})"));
    const auto created = runTask(holder.recreateDefaultLinkAndCopy("s1"));
    ASSERT_TRUE(created);
    EXPECT_EQ(created->id, "d2");
    EXPECT_EQ(holder.defaultLink()->id, "d2");
    // The new link takes over d1's label and approval rule. d1 was loaded without a lifetime, use
    // limit or tags, so these go out as 0, 0 and an empty list.
    EXPECT_EQ(client.requestsOf("space.invite_link.generate").first().payload,
              jsonObject(R"({"space_id": "s1", "ttl_minutes": 0, "require_approval": true, "tag_ids": [], "max_uses": 0,
                             "is_default": true, "label": "Main"})"));
    EXPECT_FALSE(holder.isGenerating());
    EXPECT_FALSE(holder.lastGeneratedLink().has_value());
}

TEST_F(InvitesHolderTest, BulkApprovalLeavesRequestsBeingDecidedAlone) {
    // The held reply keeps r1 in the middle of its rejection while the bulk call runs to its end.
    client.holdReplies("space.join_request.reject");
    Pending<bool> rejecting(holder.rejectRequest("s1", "r1"));
    pumpEvents();
    ASSERT_TRUE(holder.isMutatingRequest("r1"));
    client.replyWith("space.join_request.bulk_approve", jsonObject(R"({"approved_ids": ["r2"]})"));
    EXPECT_TRUE(runTask(holder.bulkApproveRequests("s1", {"r1", "r2"})));
    // r1 is filtered out before sending, so r1 and r2 become just r2 and the service is not asked
    // for a second decision on r1.
    EXPECT_EQ(client.requestsOf("space.join_request.bulk_approve").first().payload,
              jsonObject(R"({"space_id": "s1", "request_ids": ["r2"]})"));
    EXPECT_TRUE(holder.isMutatingRequest("r1")) << "the rejection still owns r1";
    client.release("space.join_request.reject");
    pumpEvents();
    EXPECT_TRUE(rejecting.done());
}

TEST_F(InvitesHolderTest, StaleLoadsAndPaging) {
    client.holdReplies("space.invite_link.list");
    // The second load supersedes the first while both replies are held. Releasing the oldest
    // answers s1 too late: the links stay as they were and loading goes on for s2.
    Pending<void> first(holder.loadLinks("s1"));
    Pending<void> second(holder.loadLinks("s2"));
    client.releaseOldest("space.invite_link.list");
    pumpEvents();
    EXPECT_TRUE(holder.isLoadingLinks()) << "the older reply changed nothing";
    EXPECT_EQ(linkIds(), (QStringList{"d1", "c1", "old"}));
    client.release("space.invite_link.list");
    pumpEvents();

    // The added page overlaps with what is held: r1, r2 plus r2, r3 gives r1, r2, r3, with r2
    // listed once. The cursor n2 makes hasMoreRequests true.
    client.replyWith("space.join_request.list", jsonObject(R"({"requests": [{"id": "r2"}, {"id": "r3"}], "next_cursor": "n2"})"));
    runTask(holder.loadRequests("s1", true));
    EXPECT_EQ(requestIds(), (QStringList{"r1", "r2", "r3"}));
    EXPECT_TRUE(holder.hasMoreRequests());
    client.holdReplies("space.join_request.list");
    Pending<void> other(holder.loadRequests("s9"));
    EXPECT_TRUE(holder.requests().isEmpty()) << "another space empties the list at once";
    EXPECT_FALSE(holder.hasMoreRequests());
    client.release("space.join_request.list");
    pumpEvents();
}

TEST_F(InvitesHolderTest, ServiceEventsOfTheHeldSpace) {
    // Keeps the reload below unanswered, so the list can be read as the events alone left it.
    client.holdReplies("space.join_request.list");
    client.clearRequests();
    // A name of blanks counts as no name. r9 still goes to the front of the list at once, while r8
    // of the other space is ignored.
    bus.emit(SpaceJoinRequestedEvent("s1", "c1", "r9", "u9", "  "));
    bus.emit(SpaceJoinRequestedEvent("s2", "x", "r8", "u8", "Other"));
    // The request r2 named here leaves the list, and the uses of c1 go from 0 to 1.
    bus.emit(SpaceInviteLinkUsedEvent("s1", "c1", "r2"));
    pumpEvents();
    EXPECT_EQ(requestIds(), (QStringList{"r9", "r1"}));
    EXPECT_FALSE(holder.isLoadingRequests());
    EXPECT_EQ(client.count("space.join_request.list"), 1) << "a nameless request is reloaded quietly";
    client.release("space.join_request.list");
    pumpEvents();
    EXPECT_EQ(holder.activeCustomLinks().first().usesCount, 1);
    EXPECT_EQ(holder.activeCustomLinks().first().lastUsedAt, clock.now().toLocalTime());

    // Once d1 is revoked no other link takes its place as default.
    bus.emit(SpaceInviteLinkRevokedEvent("s1", "d1"));
    pumpEvents();
    EXPECT_FALSE(holder.defaultLink().has_value());

    // Cleared so that one request of each kind shows that connecting reloads both lists.
    client.clearRequests();
    bus.emit(WebSocketConnectedEvent(true));
    pumpEvents();
    EXPECT_EQ(client.count("space.invite_link.list"), 1);
    EXPECT_EQ(client.count("space.join_request.list"), 1);
}
