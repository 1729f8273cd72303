/*
 * Checks how SpaceTagsProvider keeps the tags, tag assignments and permissions of one current
 * space, using real repositories and use cases over a fake WebSocket client. Tag loads and
 * permission loads share that current space, so starting either for another space makes older
 * replies void. Tests hold replies and release them later to create such overlaps, push change
 * frames through the decoders to start reloads, and move a manual clock to trigger retries.
 * Counters on the provider's signals show how often each group of listeners is told.
 */
#include "core/config/api_config.h"
#include "core/logging/api_logger.h"
#include "data/repositories/space_repository_impl.h"
#include "data/repositories/user_space_tags_repository_impl.h"
#include "domain/use_cases/spaces/get_space_permissions_catalog_use_case.h"
#include "domain/use_cases/spaces/get_space_tag_assignments_use_case.h"
#include "domain/use_cases/spaces/get_space_tags_use_case.h"
#include "domain/use_cases/spaces/get_user_space_tags_use_case.h"
#include "domain/use_cases/spaces/manage_space_tag_use_case.h"
#include "presentation/providers/space_tags_provider.h"

#include "async_helpers.h"
#include "fake_websocket_client.h"
#include "frame_decoders.h"
#include "json_helpers.h"
#include "manual_clock.h"

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// Keeps the order of the list, so comparing the names checks the order of the tags as well.
QStringList namesOf(const QList<SpaceTag> &tags) {
    QStringList out;
    for (const SpaceTag &t : tags) out.append(t.name);
    return out;
}

// The provider comes after everything passed to its constructor: members are built from top to
// bottom and destroyed from bottom to top, so it is the first of them to go.
class SpaceTagsProviderTest : public ::testing::Test {
protected:
    FakeWebSocketClient client;
    FrameDecoders frames{client};
    ApiLogger logger;
    SpaceRepositoryImpl repo{client, ApiConfig{}, logger};
    UserSpaceTagsRepositoryImpl userRepo{client, ApiConfig{}, logger};
    GetSpacePermissionsCatalogUseCase catalog{repo};
    GetSpaceTagAssignmentsUseCase assignments{repo};
    GetSpaceTagsUseCase tags{repo};
    GetUserSpaceTagsUseCase userTags{userRepo};
    ManageSpaceTagUseCase manage{repo};
    ManualClock clock;
    SpaceTagsProvider provider{catalog, assignments, tags, userTags, manage, frames.tags, clock};
    // Signals of any group, and of each.
    int notifications = 0;
    int tagChanges = 0;
    int permissionChanges = 0;
    int statusChanges = 0;

    void SetUp() override {
        // The comma runs both increments: each signal counts once for its own group and once in
        // the total.
        QObject::connect(&provider, &SpaceTagsProvider::tagsChanged, [this] { ++notifications, ++tagChanges; });
        QObject::connect(&provider, &SpaceTagsProvider::permissionsChanged, [this] { ++notifications, ++permissionChanges; });
        QObject::connect(&provider, &SpaceTagsProvider::statusChanged, [this] { ++notifications, ++statusChanges; });
        // Every request answers for the space it names.
        client.setHandler("space.tags.list", [](const auto &r) {
            const QString space = r.payload->value("space_id").toString();
            // The space id is put into both the id and the name of the tag, so a test can tell
            // whose reply was applied: a load for A gives the tag "A-t" named "A". The permission
            // handler does the same with "A:code".
            return QJsonObject{{"payload", QJsonObject{{"tags", QJsonArray{QJsonObject{{"id", space + "-t"}, {"name", space}}}}}}};
        });
        client.setHandler("user.space_tags", [](const auto &r) {
            const QString space = r.payload->value("space_id").toString();
            return QJsonObject{{"payload", QJsonObject{{"effective_permissions", QJsonArray{space + ":code"}}}}};
        });
    }
};

} // namespace

// A member load first asks for the tags and then for the assignments, and asks for the permissions
// catalog when the assignments say that the user can manage tags. The replies carry repeated,
// unknown and empty ids to show how each is treated.
TEST_F(SpaceTagsProviderTest, MemberLoadForAManagerBringsTagsAssignmentsAndCatalog) {
    client.replyWith("space.tags.list", jsonObject(R"({"tags": [
        {"id": "t1", "name": "zeta"}, {"id": "t2", "name": "Alpha"}, {"id": "t1", "name": "Zeta 2"}, {"id": ""}]})"));
    client.replyWith("space.tags.assignments", jsonObject(R"({"can_manage_tags": true, "assignments": [
        {"user_id": "u1", "tag_ids": ["t1", "gone", "t2"]}, {"user_id": "u2", "tag_ids": ["t1"]}, {"user_id": "", "tag_ids": ["t2"]}]})"));
    client.replyWith("space.permissions.catalog", jsonObject(R"({"effective_permissions": ["space:manage"], "can_manage_tags": true,
        "tag_limits": {"max_tag_name_length": 20}, "permissions": [{"code": "space:manage"}]})"));

    // The repeated "u1" is dropped before the request is made, and the first occurrence sets the
    // order.
    runTask(provider.loadForMembers("s1", {"u1", "u2", "u1"}));
    EXPECT_EQ(client.requestsOf("space.tags.assignments").first().payload->value("member_user_ids").toArray(),
              (QJsonArray{"u1", "u2"}));
    // A repeated id keeps its first place and takes the later values.
    EXPECT_EQ(namesOf(provider.tags()), QStringList({"Zeta 2", "Alpha"}));
    // Tags of a user come sorted by name and without ids that match no tag, while tagIdsForUser
    // keeps the raw ids in the order received, "gone" included.
    EXPECT_EQ(namesOf(provider.tagsForUser("u1")), QStringList({"Alpha", "Zeta 2"}));
    EXPECT_EQ(provider.tagIdsForUser("u1"), QStringList({"t1", "gone", "t2"}));
    EXPECT_EQ(provider.userIdsForTag("t1"), QStringList({"u1", "u2"}));
    // Only u1 counts for "t2", because the assignment with an empty user id is ignored. Counting
    // goes by the assignments and not by the tag list, so "gone" still has one user.
    EXPECT_EQ(provider.usersCountForTag("t2"), 1);
    EXPECT_EQ(provider.usersCountForTag("t1"), 2);
    EXPECT_EQ(provider.usersCountForTag("gone"), 1);
    EXPECT_EQ(provider.usersCountForTag("none"), 0);
    EXPECT_TRUE(provider.canManageTags());
    EXPECT_TRUE(provider.permissions().has("space:manage"));
    EXPECT_TRUE(provider.permissionsLoaded());
    EXPECT_EQ(provider.limits().maxTagNameLength, 20);
    EXPECT_EQ(provider.permissionItems().size(), 1);
    // Tags and assignments arrive in separate replies but are announced together, so listeners
    // never see new tags beside old assignments.
    EXPECT_EQ(tagChanges, 1);
    EXPECT_EQ(permissionChanges, 1);
    EXPECT_EQ(statusChanges, 1);  // the space
}

// Without can_manage_tags in the assignments reply the catalog is not requested. The codes loaded
// earlier for the same user and space must then survive, since nothing in the member load replaces
// them.
TEST_F(SpaceTagsProviderTest, MemberLoadForANonManagerKeepsTheUserCodes) {
    runTask(provider.loadCurrentUserPermissions("s1", "me"));
    ASSERT_EQ(provider.permissions().codes(), QStringList{"s1:code"});
    client.replyWith("space.tags.assignments", jsonObject(R"({"assignments": []})"));
    runTask(provider.loadForMembers("s1", {}));
    EXPECT_EQ(client.count("space.permissions.catalog"), 0);
    // An empty list of members leaves the field out of the request altogether instead of sending
    // an empty array.
    EXPECT_FALSE(client.requestsOf("space.tags.assignments").first().payload->contains("member_user_ids"));
    EXPECT_EQ(provider.permissions().codes(), QStringList{"s1:code"});
    EXPECT_TRUE(provider.permissionItems().isEmpty());
    EXPECT_EQ(provider.limits(), SpaceTagLimits::none());
}

// Each new load makes the ones before it stale. A stale load ends at its next reply: it changes
// nothing, signals nothing and sends no follow-up request.
TEST_F(SpaceTagsProviderTest, StaleLoadsChangeNothing) {
    client.holdReplies("space.tags.list");
    Pending<void> forA(provider.loadForMembers("A", {"u1"}));
    Pending<void> forB(provider.loadTagsOnly("B"));
    EXPECT_TRUE(provider.isLoading());
    EXPECT_TRUE(provider.tags().isEmpty());
    const int before = notifications;

    client.releaseOldest("space.tags.list");  // A's reply comes after B's load started
    pumpEvents();
    EXPECT_TRUE(forA.done());
    EXPECT_TRUE(provider.tags().isEmpty());
    EXPECT_EQ(notifications, before);
    // The member load for A would have asked for assignments next, so a count of 0 shows that it
    // stopped right after its tags reply.
    EXPECT_EQ(client.count("space.tags.assignments"), 0);

    client.releaseOldest("space.tags.list");
    pumpEvents();
    EXPECT_EQ(namesOf(provider.tags()), QStringList{"B"});
    EXPECT_FALSE(provider.isLoading());

    // Two member loads of one space: the first one's replies are dropped.
    Pending<void> first(provider.loadForMembers("B", {"u1"}));
    Pending<void> second(provider.loadForMembers("B", {"u2"}));
    client.release("space.tags.list");
    pumpEvents();
    // Both loads name the same space, so comparing space ids would not be enough to tell them
    // apart. Only the later one goes on, and it asks for its own member, "u2".
    ASSERT_EQ(client.count("space.tags.assignments"), 1);
    EXPECT_EQ(client.requestsOf("space.tags.assignments").first().payload->value("member_user_ids").toArray(), QJsonArray{"u2"});
}

// Reloading the same space keeps the old tags visible until the reply comes, so the view does not
// flicker. For another space they are emptied at once, before any reply, because they would be
// wrong there.
TEST_F(SpaceTagsProviderTest, TagsOnlyLoadKeepsTagsForTheSameSpaceAndEmptiesThemForAnother) {
    runTask(provider.loadTagsOnly("A"));
    client.holdReplies("space.tags.list");
    Pending<void> again(provider.loadTagsOnly("A"));
    EXPECT_TRUE(provider.isLoading());
    EXPECT_EQ(namesOf(provider.tags()), QStringList{"A"});
    Pending<void> other(provider.loadTagsOnly("B"));
    EXPECT_TRUE(provider.tags().isEmpty());
    client.release("space.tags.list");
    pumpEvents();
    EXPECT_EQ(namesOf(provider.tags()), QStringList{"B"});
}

// Codes decide what the user may do, so those of one space must not apply in another, not even
// while the new ones are loading or after that load has failed.
TEST_F(SpaceTagsProviderTest, AnotherSpacesCodesNeverStayInForce) {
    runTask(provider.loadCurrentUserPermissions("A", "me"));
    ASSERT_TRUE(provider.permissions().has("A:code"));

    // Switching drops A's codes at once, and a failed load for B leaves none in force.
    client.replyError("user.space_tags", "backend down");
    runTask(provider.loadCurrentUserPermissions("B", "me"));
    EXPECT_TRUE(provider.permissions().codes().isEmpty());
    EXPECT_FALSE(provider.permissionsLoaded());

    // A member load for another space drops them as well, even for a user who cannot manage tags.
    client.setHandler("user.space_tags", [](const auto &) {
        return QJsonObject{{"payload", QJsonObject{{"effective_permissions", QJsonArray{"C:code"}}, {"can_manage_tags", true}}}};
    });
    runTask(provider.loadCurrentUserPermissions("C", "me"));
    ASSERT_TRUE(provider.canManageTags());
    // Here the switch comes from a member load, not from a permission load. Both the codes and the
    // right to manage tags that C granted have to go.
    runTask(provider.loadForMembers("D", {}));
    EXPECT_TRUE(provider.permissions().codes().isEmpty());
    EXPECT_FALSE(provider.canManageTags());
}

TEST_F(SpaceTagsProviderTest, APermissionReplyForASpaceLeftMeanwhileIsDropped) {
    client.holdReplies("user.space_tags");
    Pending<void> forA(provider.loadCurrentUserPermissions("A", "me"));
    // Loading only tags also moves the current space to B. The reply for A then has no space to
    // apply to, although no newer permission request was sent.
    runTask(provider.loadTagsOnly("B"));
    client.release("user.space_tags");
    pumpEvents();
    EXPECT_TRUE(forA.done());
    EXPECT_TRUE(provider.permissions().codes().isEmpty());
    EXPECT_EQ(provider.spaceIdText(), "B");
}

// Callers asking for the same user and space share the request already on its way, and each of
// their tasks ends when its reply comes. Once the codes are loaded, ensurePermissionsLoaded
// returns without sending.
TEST_F(SpaceTagsProviderTest, PermissionLoadsInFlightAreJoined) {
    client.holdReplies("user.space_tags");
    Pending<void> first(provider.loadCurrentUserPermissions("A", "me"));
    Pending<void> second(provider.loadCurrentUserPermissions("A", "me"));
    Pending<void> ensured(provider.ensurePermissionsLoaded("A", "me"));
    EXPECT_EQ(client.count("user.space_tags"), 1);
    client.release("user.space_tags");
    pumpEvents();
    EXPECT_TRUE(first.done());
    EXPECT_TRUE(second.done());
    EXPECT_TRUE(ensured.done());
    EXPECT_TRUE(provider.permissionsLoaded());
    runTask(provider.ensurePermissionsLoaded("A", "me"));
    EXPECT_EQ(client.count("user.space_tags"), 1);
}

// After a failure a timer sends the next try, and each caller that asks before then returns
// without a request. The waits grow: the first try fails at 0 s, the second at 1 s, nothing goes
// out at 2 s, and the third goes out by 3 s.
TEST_F(SpaceTagsProviderTest, PermissionLoadsBackOffAfterAFailureAndRetryByThemselves) {
    client.replyError("user.space_tags", "backend down");
    runTask(provider.loadCurrentUserPermissions("A", "me"));
    ASSERT_EQ(client.count("user.space_tags"), 1);

    // Callers that ask within the wait send nothing.
    for (int i = 0; i < 5; ++i) runTask(provider.loadCurrentUserPermissions("A", "me"));
    EXPECT_EQ(client.count("user.space_tags"), 1);

    clock.advance(1s);  // first retry
    pumpEvents();
    EXPECT_EQ(client.count("user.space_tags"), 2);
    clock.advance(1s);  // the second wait is longer
    pumpEvents();
    EXPECT_EQ(client.count("user.space_tags"), 2);
    client.setHandler("user.space_tags", [](const auto &) {
        return QJsonObject{{"payload", QJsonObject{{"effective_permissions", QJsonArray{"ok"}}}}};
    });
    clock.advance(1s);
    pumpEvents();
    EXPECT_EQ(client.count("user.space_tags"), 3);
    EXPECT_TRUE(provider.permissions().has("ok"));
    // Success must leave no retry timer behind, or a further request would follow later for codes
    // already loaded.
    EXPECT_EQ(clock.activeTimerCount(), 0);
}

// A frame that names another space, an empty one, or has a payload that is not an object starts
// nothing. One for the loaded space repeats the tag, assignment and permission requests.
TEST_F(SpaceTagsProviderTest, TagChangeFramesRefreshOnlyTheLoadedSpace) {
    runTask(provider.loadCurrentUserPermissions("A", "me"));
    runTask(provider.loadForMembers("A", {"u1"}));
    client.clearRequests();
    for (const char *space : {"B", ""}) {
        client.pushEvent({{"type", "space.tags.updated"}, {"payload", QJsonObject{{"space_id", space}}}});
        client.pushEvent({{"type", "space.tags.updated"}, {"payload", QJsonArray{}}});
    }
    pumpEvents();
    EXPECT_TRUE(client.requests().isEmpty());
    client.pushEvent({{"type", "space.tags.updated"}, {"payload", QJsonObject{{"space_id", "A"}}}});
    pumpEvents();
    EXPECT_EQ(client.count("space.tags.list"), 1);
    // The frame carries only the space, so the member ids of the last member load have to be
    // remembered by the provider; the same goes for the user whose permissions are asked for
    // again.
    EXPECT_EQ(client.requestsOf("space.tags.assignments").first().payload->value("member_user_ids").toArray(), QJsonArray{"u1"});
    EXPECT_EQ(client.count("user.space_tags"), 1);
}

// A burst of change frames while a reload is on its way gives one more reload, not one per frame.
TEST_F(SpaceTagsProviderTest, ABurstOfTagFramesGivesOneReloadAfterTheRunningOne) {
    runTask(provider.loadForMembers("A", {"u1"}));
    client.clearRequests();
    client.holdReplies("space.tags.list");
    for (int i = 0; i < 20; ++i)
        client.pushEvent({{"type", "space.tags.updated"}, {"payload", QJsonObject{{"space_id", "A"}}}});
    pumpEvents();
    // The first frame starts a reload, which is held at its tags request. The other 19 are
    // remembered together as a single need to reload again, because the running one may have read
    // the tags before those changes.
    EXPECT_EQ(client.count("space.tags.list"), 1);

    client.release("space.tags.list");
    pumpEvents();
    EXPECT_EQ(client.count("space.tags.list"), 2);

    // Once they are done, a later frame reloads again.
    client.pushEvent({{"type", "space.tags.updated"}, {"payload", QJsonObject{{"space_id", "A"}}}});
    pumpEvents();
    EXPECT_EQ(client.count("space.tags.list"), 3);
}

// A change needs a current space: without one it fails before anything is sent. An empty batch
// succeeds at once, with no request, reload or signal.
TEST_F(SpaceTagsProviderTest, MutationsReloadAndReportFailures) {
    EXPECT_FALSE(runTask(provider.deleteTag("t1")));
    EXPECT_TRUE(client.requests().isEmpty());

    runTask(provider.loadForMembers("A", {}));
    notifications = 0;
    EXPECT_TRUE(runTask(provider.batchMutate({})));
    EXPECT_EQ(notifications, 0);
    EXPECT_EQ(client.count("space.tag.manage"), 0);

    client.clearRequests();
    client.setHandler("space.tag.manage", [](const auto &r) {
        // This failure comes as an "error" field inside an ordinary reply, so a reply that arrived
        // is not yet a success. The adding request has no such field and passes.
        if (r.payload->value("action").toString() == "REMOVE_MEMBER")
            return QJsonObject{{"payload", QJsonObject{{"error", "target user is not a member of this space"}}}};
        return QJsonObject{{"payload", QJsonObject{}}};
    });
    SpaceTagManageRequest add{SpaceTagAction::addMember, QString("t"), {}, {}, {}, {}, {}, QStringList{"u1"}};
    SpaceTagManageRequest remove{SpaceTagAction::removeMember, QString("t"), {}, {}, {}, {}, {}, QStringList{"u2"}};
    // One failed request makes the whole batch false, though both were sent. The list is reloaded
    // once for the batch, not once per request, and the service's text is turned into wording for
    // the user.
    EXPECT_FALSE(runTask(provider.batchMutate({add, remove})));
    EXPECT_EQ(client.count("space.tag.manage"), 2);
    EXPECT_EQ(client.count("space.tags.list"), 1);
    EXPECT_EQ(provider.errorText(), "One or more selected users are not members of this space");

    // The colour "#12345" has five digits where six are needed. An empty colour is accepted, and
    // the success that follows clears the earlier error text.
    EXPECT_FALSE(runTask(provider.createTag("#12345", "", true, "n", {})));
    EXPECT_EQ(provider.errorText(), "Tag color must match #RRGGBB format");
    EXPECT_TRUE(runTask(provider.createTag("", "", true, "n", {})));
    EXPECT_EQ(provider.errorText(), "");
}

// After clear there is no current space, so refresh has nothing to ask for and sends no request,
// even though both kinds of load had run before.
TEST_F(SpaceTagsProviderTest, ClearEmptiesEverything) {
    runTask(provider.loadCurrentUserPermissions("A", "me"));
    runTask(provider.loadForMembers("A", {}));
    provider.clear();
    EXPECT_TRUE(provider.tags().isEmpty());
    EXPECT_FALSE(provider.spaceId().has_value());
    EXPECT_TRUE(provider.permissions().codes().isEmpty());
    EXPECT_FALSE(provider.permissionsLoaded());
    client.clearRequests();
    runTask(provider.refresh());
    EXPECT_TRUE(client.requests().isEmpty());
}
